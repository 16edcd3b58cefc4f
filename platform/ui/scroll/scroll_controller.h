#pragma once
// A scroll position handle owned by a controller and attached to the views that show it
// (ScrollView::setController). It may outlive its views and be attached again.

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QPointer>

#include "ui/focus/focus_types.h"

namespace ui {

class ScrollView;

class ScrollController : public QObject {
    Q_OBJECT
  public:
    explicit ScrollController(QObject* parent = nullptr);
    ~ScrollController() override;

    // Whether any view is attached, and how many ("exactly one attached position").
    bool hasClients() const { return positionCount() > 0; }
    int positionCount() const;
    QList<ScrollView*> views() const;
    // The first attached view, or nullptr.
    ScrollView* view() const;

    // Of the first attached view; 0 without one.
    double offset() const;
    double maxScrollExtent() const;
    double viewportExtent() const;

    // On every attached view.
    void jumpTo(double offset);
    void animateTo(double target, int ms,
                   const QEasingCurve& curve = easingCurve(ScrollCurve::Ease));

  signals:
    void offsetChanged(double offset);
    void metricsChanged();

  private:
    friend class ScrollView;
    void attachView(ScrollView* view);
    void detachView(ScrollView* view);
    QList<QPointer<ScrollView>> views_;
};

}  // namespace ui
