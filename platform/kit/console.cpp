#include "kit/console.h"

#include <QByteArray>

#include <cstdio>

namespace kit {

void print(const QString& line) {
    // Every byte, an embedded NUL too: a C-string write would end the line there and lose the
    // rest of it, the line break included.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace kit
