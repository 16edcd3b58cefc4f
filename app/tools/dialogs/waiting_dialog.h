#pragma once
// The waiting notice: an alert panel in 0xFF151515 with an indeterminate spinner (a red arc over
// a blue track) and the translated "سەل ساقلاڭ" on one line. It never closes itself: the caller
// goes back one route when its work ends; a tap outside closes it earlier.

#include "tools/dialogs/alert_frame.h"

#include <QVariantAnimation>

void ShowWaitingDialog();

class WaitingNoticeView : public AlertPanel {
    Q_OBJECT
  public:
    explicit WaitingNoticeView(QWidget* parent = nullptr);
    QString text() const;

  protected:
    void paintContent(QPainter& painter, const QRectF& box) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QVariantAnimation spin_;
};
