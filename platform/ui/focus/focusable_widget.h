#pragma once
// The base of views that show a focus node: it carries the node while it exists, repaints when
// the node's focus changes, activates the node on a click without moving the focus, and reports
// its paint scale so that the node's rectangle matches what is drawn.
//
// Views draw their focus look from isFocused() (the node's state), never from QWidget::hasFocus.

#include "ui/focus/focus_node.h"

#include <QPointer>
#include <QWidget>

namespace ui {

class FocusableWidget : public QWidget, public ScaledFocusHost {
    Q_OBJECT
  public:
    explicit FocusableWidget(FocusNode* node = nullptr, QWidget* parent = nullptr);
    ~FocusableWidget() override;

    // Carries node instead of the current one (a rebuilt view takes its owner-kept node).
    void setFocusNode(FocusNode* node);
    FocusNode* focusNode() const { return node_; }
    bool isFocused() const { return node_ && node_->hasFocus(); }

    void setPaintScale(double scale);
    double paintScale() const { return paintScale_; }
    double focusPaintScale() const override { return paintScale_; }

  signals:
    // The node's notification, after the event that moved the focus (see FocusNode).
    void focusChanged(bool focused, bool restored = false);

  protected:
    // Called with the node's notification; the default repaints.
    virtual void onFocusChanged(bool focused);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointer<FocusNode> node_;
    FocusAttachment attachment_;
    QMetaObject::Connection connection_;
    double paintScale_ = 1.0;
    bool pressed_ = false;
};

}  // namespace ui
