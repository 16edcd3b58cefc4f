#pragma once
// The toast overlay around the application: the application fills it, and toasts, when shown,
// float above it without taking mouse input or the focus, near the bottom of the window.
//
// The toasts' layer is shown only while it holds one: an empty layer over the whole window would
// still count as lying over every page, and Qt then repaints a scrolled list whole instead of
// copying its pixels.

#include <QFont>
#include <QPointer>
#include <QWidget>

namespace ui {

class ToastOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit ToastOverlay(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

    // Shows text in font for ms of kit time; a newer toast takes the place of the one shown.
    void showToast(const QString& text, qint64 ms, const QFont& font);
    // The text shown now; empty while no toast is up.
    QString toastText() const;
    // The toast's view while one is up (its place and look), else nullptr.
    QWidget* toast() const { return toast_; }

    // The overlay that holds widget, or nullptr.
    static ToastOverlay* around(const QWidget* widget);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeToast();
    QPointer<QWidget> child_;
    QWidget* layer_;
    QPointer<QWidget> toast_;
};

}  // namespace ui
