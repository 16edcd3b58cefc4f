#pragma once
// The waiting notice: a dark alert panel with an indeterminate spinner (a red arc over
// a blue track) and the translated "سەل ساقلاڭ" on one line. It never closes itself: the caller
// closes it when its work ends; a tap outside closes it earlier.

#include "tools/dialogs/alert_frame.h"

#include <QPointer>
#include <QVariantAnimation>

// The notice's route: the caller keeps it to close that notice and nothing else.
QPointer<kit::Route> ShowWaitingDialog();
// Removes the notice's route when it is still open. Never a blind back: the viewer may have
// closed the notice already, and a back would then close the page beneath.
void CloseWaitingDialog(const QPointer<kit::Route>& notice);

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
