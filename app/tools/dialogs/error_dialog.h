#pragma once
// The error notice: a red alert panel with an error icon and the given text (shown as given;
// callers pass it translated). A tap outside the panel closes it. 3 s after the call the notice
// closes itself if it is still open; one the viewer has closed already takes nothing with it.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

void ShowErrorDialog(const QString& text);
// Whether an error notice is open anywhere on the navigator's stack.
bool errorNoticeOpen();

// The panel's content, drawn with QPainter.
class ErrorNoticeView : public QWidget {
  public:
    static constexpr int kMaxLines = 14;
    static constexpr qint64 kBackAfterMs = 3000;

    explicit ErrorNoticeView(QString text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;

    // The lines as drawn: at most maxLines, the last cut with an ellipsis when text remains.
    static QStringList visibleLines(const QString& text, const QFont& font, qreal width,
                                    int maxLines = kMaxLines);
    // Draws a circled exclamation mark outline into the square.
    static void paintErrorIcon(QPainter& painter, const QRectF& square, const QColor& color);
    static QFont textFont();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};
