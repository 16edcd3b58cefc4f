#pragma once
// Texts from the service as a viewer must read them, whichever the interface language: each
// string with the characters it shows from left to right. A left-to-right text keeps its
// brackets and closing punctuation at its own ends, a time or date reads as written, and a
// Uyghur text runs from the right with its numbers and Latin words where Uyghur puts them.

#include "text_runs.h"

#include <QString>
#include <vector>

namespace support {

struct BidiCase {
    const char* name;
    QString text;
    QString visual;  // left to right on screen
};

inline std::vector<BidiCase> bidiCases() {
    const QString ug = QString::fromUtf8("ئالتۇن شەھەر");
    return {
        {"chinese", QString::fromUtf8("《金城》简介！"), QString::fromUtf8("《金城》简介！")},
        {"uyghur", ug, reversed(ug)},
        {"uyghur, digits, latin", ug + QStringLiteral(" 2 HD"),
         QStringLiteral("HD 2 ") + reversed(ug)},
        {"date and time", QStringLiteral("2024-05-02 12:30"), QStringLiteral("2024-05-02 12:30")},
    };
}

// The long left-to-right paragraph of a description, as the service sends it.
inline QString chineseDescription() {
    return QString::fromUtf8("《金色的城》的简介。这是示例内容，用于测试所有界面。祝您观看愉快！");
}

// The recorded line whose visual text contains want, or nullptr.
inline const TextLine* lineShowing(const std::vector<TextLine>& lines, const QString& want) {
    for (const TextLine& line : lines)
        if (line.visual().contains(want)) return &line;
    return nullptr;
}

inline QString describe(const std::vector<TextLine>& lines) {
    QStringList out;
    for (const TextLine& line : lines) out << line.visual();
    return out.join(QStringLiteral(" | "));
}

}  // namespace support
