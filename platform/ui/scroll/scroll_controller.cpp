/*
 * Lets one controller drive several scroll views at once. Views are held by QPointer, so destroyed
 * ones turn null and are skipped; moves go to every live view, while readings come from the first
 * live one in attach order, or are 0 without one.
 */
#include "ui/scroll/scroll_controller.h"

#include "ui/scroll/scroll_view.h"

namespace ui {

ScrollController::ScrollController(QObject* parent) : QObject(parent) {}

ScrollController::~ScrollController() {
    // The member list is emptied before the views are told, so a detachView() made in answer to
    // setController() cannot change the list being walked.
    const QList<QPointer<ScrollView>> views = views_;
    views_.clear();
    for (const auto& v : views) {
        if (v) v->setController(nullptr);
    }
}

int ScrollController::positionCount() const {
    int n = 0;
    for (const auto& v : views_) {
        if (v) ++n;
    }
    return n;
}

QList<ScrollView*> ScrollController::views() const {
    QList<ScrollView*> out;
    for (const auto& v : views_) {
        if (v) out.append(v.data());
    }
    return out;
}

ScrollView* ScrollController::view() const {
    for (const auto& v : views_) {
        if (v) return v.data();
    }
    return nullptr;
}

double ScrollController::offset() const {
    ScrollView* v = view();
    return v ? v->offset() : 0.0;
}

double ScrollController::maxScrollExtent() const {
    ScrollView* v = view();
    return v ? v->maxOffset() : 0.0;
}

double ScrollController::viewportExtent() const {
    ScrollView* v = view();
    return v ? v->viewportExtent() : 0.0;
}

void ScrollController::jumpTo(double offset) {
    // views() builds a fresh list, so attaching or detaching during a jump does not disturb the
    // loop.
    for (ScrollView* v : views()) v->jumpTo(offset);
}

void ScrollController::animateTo(double target, int ms, const QEasingCurve& curve) {
    for (ScrollView* v : views()) v->animateTo(target, ms, curve);
}

void ScrollController::attachView(ScrollView* view) {
    for (const auto& v : views_) {
        if (v == view) return;
    }
    views_.append(view);
}

void ScrollController::detachView(ScrollView* view) {
    // Entries of destroyed views are swept out here too.
    views_.erase(std::remove_if(views_.begin(), views_.end(),
                                [view](const QPointer<ScrollView>& v) { return !v || v == view; }),
                 views_.end());
}

}  // namespace ui
