#include "tools/first_focus.h"

#include "kit/frame_scheduler.h"
#include "ui/focus/focus_node.h"
#include "ui/focus/traversal_policy.h"

void focusAfterNextFrame(QObject* context, std::function<ui::FocusNode*()> node) {
    if (!kGivesFirstFocus) return;
    kit::FrameScheduler::instance().addPostFrameCallback(
        [node = std::move(node)] {
            if (ui::FocusNode* n = node(); n && n->isAttached()) ui::focusAndReveal(n);
        },
        context);
}
