#pragma once
// Starting another program as a process of its own, without waiting for it and without any
// command interpreter parsing its path or its arguments.

#include <QString>
#include <QStringList>

namespace services::process {

// Starts program with arguments and returns at once; false when it could not be started. On
// Windows through the shell's execute call, so that a program that asks for elevation gets its
// prompt; elsewhere as a detached child process.
bool startDetached(const QString& program, const QStringList& arguments);

// The command line that hands exactly these arguments to a Windows program (the quoting rules of
// CommandLineToArgvW and the C runtime): an argument without blanks or quotes stays as it is.
QString windowsCommandLine(const QStringList& arguments);

}  // namespace services::process
