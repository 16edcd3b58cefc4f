#pragma once
// The paragraph direction of painted text.
//
// The rows of the interface run right to left, but a text from outside the program (the
// service's titles, descriptions, comments and their times, names, episode labels; the
// history's rows) may be Chinese, Uyghur or neither. Given a right-to-left paragraph direction,
// the bidirectional algorithm moves the leading and trailing punctuation of a left-to-right text
// to the wrong ends ("《城》的简介！" reads "！的简介《城》", "2024-05-02 12:30" reads
// "12:30 2024-05-02"). Such a text is set in the direction of its own first strong character;
// one with none (a time, a number) takes the ambient left-to-right direction. The program's own
// texts keep the direction their views give them.
//
// Qt::LayoutDirectionAuto is how a view asks for the text's own direction; every painting helper
// resolves it here, so a text drawn through them never meets the paragraph direction of another.
// Alignments are absolute: right-aligned stays at the right whatever the direction.

#include <QRectF>
#include <QString>
#include <QStringView>
#include <QTextOption>

class QPainter;
class QTextLayout;

namespace ui {

// The direction of the text's first strong character (isolates skipped); left to right for a
// text with none.
Qt::LayoutDirection textDirection(QStringView text);

// Qt::LayoutDirectionAuto: the text's own direction; any other direction stands.
Qt::LayoutDirection resolveDirection(QStringView text, Qt::LayoutDirection direction);

// The option a painted text is laid out with: the alignment made absolute, the direction
// resolved for the text, the wrap mode.
QTextOption textOption(QStringView text, Qt::Alignment alignment, Qt::LayoutDirection direction,
                       QTextOption::WrapMode wrap = QTextOption::NoWrap);

// Draws text into box under textOption; the painter's font and pen as they are.
void drawText(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment,
              Qt::LayoutDirection direction, QTextOption::WrapMode wrap = QTextOption::NoWrap);

// A justified paragraph's last line and every line that ends at a forced break are not
// justified; in a right-to-left paragraph they end at the right, and a left-to-right one ends
// them there too, so that every justified paragraph closes the same way. Call after endLayout()
// with the width the lines were laid out in; lines of other alignments stay as they are.
void endJustifiedLinesAtRight(QTextLayout& layout, double width);

}  // namespace ui
