/*
 * Starts a program detached from this one. The Windows shell call takes the arguments as one
 * string, so the list is first quoted into a command line that the started program can split back
 * into the same arguments; elsewhere QProcess takes the list as it is.
 */
#include "services/process_start.h"

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#include <QDir>
#else
#include <QProcess>
#endif

namespace services::process {

QString windowsCommandLine(const QStringList& arguments) {
    QStringList parts;
    for (const QString& argument : arguments) {
        // An empty argument is not plain: without its pair of quotes it would vanish from the
        // line.
        const bool plain =
            !argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
            !argument.contains(QLatin1Char('\t')) && !argument.contains(QLatin1Char('\n')) &&
            !argument.contains(QLatin1Char('\v')) && !argument.contains(QLatin1Char('"'));
        if (plain) {
            parts << argument;
            continue;
        }
        // Backslashes count only before a quote: double them there, and before the closing one.
        QString quoted = QStringLiteral("\"");
        int backslashes = 0;
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\')) {
                ++backslashes;
                continue;
            }
            if (c == QLatin1Char('"')) {
                // One backslash before a quote gives 1 * 2 + 1 = 3 backslashes and the quote, read
                // back as one backslash and a literal quote.
                quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
                quoted += c;
            } else {
                quoted += QString(backslashes, QLatin1Char('\\'));
                quoted += c;
            }
            backslashes = 0;
        }
        quoted += QString(backslashes * 2, QLatin1Char('\\'));
        quoted += QLatin1Char('"');
        parts << quoted;
    }
    return parts.join(QLatin1Char(' '));
}

bool startDetached(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return false;
#ifdef _WIN32
    // Both strings need names because info holds bare pointers into them during the call.
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    const std::wstring parameters = windowsCommandLine(arguments).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
#else
    return QProcess::startDetached(program, arguments);
#endif
}

}  // namespace services::process
