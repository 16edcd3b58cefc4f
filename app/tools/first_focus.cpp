/*
 * Gives a page its first focus through callbacks that run after the next frame and are bound to a
 * context object. One path focuses whatever node a callback names by then. The other keeps one
 * watcher object among the page's children, so that repeated calls share its pending and done
 * flags and stop once the focus is settled.
 */
#include "tools/first_focus.h"

#include "kit/frame_scheduler.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focus_node.h"
#include "ui/focus/traversal_policy.h"

#include <QWidget>

void focusAfterNextFrame(QObject* context, std::function<ui::FocusNode*()> node) {
    if (!kGivesFirstFocus) return;
    kit::FrameScheduler::instance().addPostFrameCallback(
        [node = std::move(node)] {
            if (ui::FocusNode* n = node(); n && n->isAttached()) ui::focusAndReveal(n);
        },
        context);
}

namespace {

// Climbs from the widget through its parents to the nearest one that itself hosts a scope; null
// when there is none.
ui::FocusScopeNode* scopeAround(QWidget* widget) {
    const ui::FocusManager& manager = ui::FocusManager::instance();
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (ui::FocusNode* n = manager.nodeOf(w); n && n->isScope() && n->host() == w)
            return static_cast<ui::FocusScopeNode*>(n);
    }
    return nullptr;
}

// The page's state of its first focus; a child of the page.
class EntryFocusWatch : public QObject {
  public:
    explicit EntryFocusWatch(QWidget* page) : QObject(page), page_(page) {}

    void tryAfterNextFrame() {
        if (done_ || pending_) return;
        pending_ = true;
        kit::FrameScheduler::instance().addPostFrameCallback(
            [this] {
                // Cleared before the attempt, so that one which finds no entry lets the next call
                // schedule another.
                pending_ = false;
                settle();
            },
            this);
    }

  private:
    void settle() {
        ui::FocusScopeNode* scope = scopeAround(page_);
        // Without a scope done_ stays false, and a later call tries again.
        if (done_ || !scope) return;
        // Whatever the viewer focused first stays focused.
        if (scope->focusedChild()) {
            done_ = true;
            return;
        }
        ui::FocusNode* entry = ui::FocusManager::instance().entryFocus(scope);
        if (!entry || !entry->isAttached()) return;
        done_ = true;
        ui::focusAndReveal(entry);
    }

    QWidget* page_;
    bool pending_ = false;
    bool done_ = false;
};

}  // namespace

void focusEntryOnceShown(QWidget* page) {
    if (!kGivesFirstFocus || !page) return;
    EntryFocusWatch* watch = nullptr;
    // A second watcher would start with done_ false and forget that the focus was already settled.
    for (QObject* child : page->children())
        if ((watch = dynamic_cast<EntryFocusWatch*>(child))) break;
    if (!watch) watch = new EntryFocusWatch(page);
    watch->tryAfterNextFrame();
}
