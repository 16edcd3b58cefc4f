#pragma once
// The success notice: a dark alert panel with a done icon and the given text (shown
// as given: callers pass it translated), centred, right to left, at most 2 lines. A tap outside
// closes it. 3 s after the call the notice closes itself if it is still open; one the viewer has
// closed already takes nothing with it. A page that leaves with the notice's time says so
// itself (leavePageAfter).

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
