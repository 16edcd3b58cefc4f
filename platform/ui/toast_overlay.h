#pragma once
// The toast overlay around the application: the application fills it, and toasts, when shown,
// float above it without taking mouse input. Nothing in the program shows one today; the home
// page's back notice goes to a platform channel instead.
//
// The toasts' layer is shown only while it holds one: an empty layer over the whole window would
// still count as lying over every page, and Qt then repaints a scrolled list whole instead of
// copying its pixels.

#include <QPointer>
#include <QWidget>

namespace ui {

class ToastOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ToastOverlay(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> child_;
    QWidget* layer_;
};

}  // namespace ui
