#pragma once
// The number-keyboard dialog: an alert panel in 0xFF222222 without a title band, showing the
// caller's value (re-rendered on every change), the digit pad editing it and the confirm button,
// which goes back one route. Every key changes the value at once, so closing the dialog in any
// way (the button, a tap outside, a back) keeps what was typed.

#include "tools/dialogs/alert_frame.h"

#include "kit/rx.h"

#include <QPointer>

class MyColorButton;
class NumberKeyboardDialog;

// value belongs to the caller (its controller) and must outlive the dialog, or go with its
// notifier: the dialog then stops showing and editing it.
void ShowNumberKeyboard(const QString& kind, const QString& hint, kit::Rx<QString>& value);

class NumberKeyboardPanel : public AlertPanel {
    Q_OBJECT
  public:
    NumberKeyboardPanel(const QString& kind, const QString& hint, kit::Rx<QString>& value,
                        QWidget* parent = nullptr);

    NumberKeyboardDialog* pad() const { return pad_; }
    MyColorButton* confirmButton() const { return confirm_; }
    // The value as shown (the last one the panel rendered).
    QString shownValue() const { return shown_; }

  protected:
    void paintContent(QPainter& painter, const QRectF& box) override;
    void layoutContent(const QRectF& box) override;

  private:
    double valueLineHeight() const;

    kit::Rx<QString>* value_;
    QPointer<kit::RxNotifier> valueAlive_;
    QString shown_;
    NumberKeyboardDialog* pad_;
    MyColorButton* confirm_;
};
