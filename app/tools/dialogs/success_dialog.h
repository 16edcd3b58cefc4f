#pragma once
// The success notice: a dark alert panel with a done icon and the given text (shown
// as given: callers pass it translated), centred, right to left, at most 2 lines. A tap outside
// closes it. 3 s after the call one back navigation pops whatever route is then on top: the
// notice, or the page beneath when the notice was already closed (the login page leaves this
// way after its own early back). The timer is never cancelled.

#include "tools/dialogs/alert_frame.h"

#include <QString>

void ShowSuccessDialog(const QString& text);

class SuccessNoticeView : public AlertPanel {
    Q_OBJECT
  public:
    static constexpr int kMaxLines = 2;
    static constexpr qint64 kBackAfterMs = 3000;

    explicit SuccessNoticeView(QString text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    // The lines as drawn.
    QStringList visibleLines() const;

  protected:
    void paintContent(QPainter& painter, const QRectF& box) override;

  private:
    QString text_;
};
