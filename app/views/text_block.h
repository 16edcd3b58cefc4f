#pragma once
// A paragraph of plain text laid out into a width: wrapped at word boundaries, in its own
// direction and alignment, at most maxLines lines (0: no limit), the last one cut with an
// ellipsis when asked. Text is never read as rich text.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <memory>

class QPainter;

class TextBlock {
  public:
    struct Style {
        QFont font;
        // Qt::LayoutDirectionAuto: the text's own direction (a text from the service).
        Qt::LayoutDirection direction = Qt::LeftToRight;
        // Qt::AlignLeft, AlignRight, AlignHCenter or AlignJustify, in absolute terms. A justified
        // block ends its last line at the right in either direction.
        Qt::Alignment alignment = Qt::AlignLeft;
        int maxLines = 0;
        bool ellipsis = false;
    };

    TextBlock(const QString& text, const Style& style, double width);

    double width() const { return width_; }
    // The direction the text is laid out in (Auto resolved).
    Qt::LayoutDirection direction() const { return style_.direction; }
    double height() const;
    int lineCount() const { return int(lines_.size()); }
    // The text of each line as shown (the cut line with its ellipsis).
    QStringList lines() const;
    // Draws the block with its top-left corner at origin, clipped to maxHeight when given.
    void paint(QPainter& painter, const QPointF& origin, const QColor& colour,
               double maxHeight = -1) const;

  private:
    struct Line {
        QString text;
        double y = 0;
        double height = 0;
        int layoutLine = -1;  // index in layout_, or -1 for the cut line drawn on its own
    };
    Style style_;
    double width_;
    QString text_;
    std::unique_ptr<QTextLayout> layout_;
    std::vector<Line> lines_;
};
