#pragma once
// A console print: one plain line on standard output. Prints never carry a secret: a caller that
// prints a URL or a reply body redacts it first (kit/config.h).

#include <QString>

namespace kit {

// The line as UTF-8 and a line break, written in one piece and flushed at once, so that a line
// is never split by another thread's print and stands in a pipe or a file before what follows
// (a crash included).
void print(const QString& line);

}  // namespace kit
