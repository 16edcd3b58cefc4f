/*
 * Turns the live focus tree into plain data for a decision function, then applies the returned
 * Outcome to the real nodes. runMove performs both halves in that order. The candidate list links
 * them, because ids in the data are positions in it, so it must not change in between.
 */
#include "tools/traversal_policy_adapter.h"

#include "events/event_bus_utils.h"
#include "events/home_scroll_to_top_event.h"
#include "views/my_focus_node.h"

#include "engine/method_channel.h"
#include "kit/console.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

namespace traversal {

namespace {

Axis toAxis(ui::AxisDirection axis) {
    switch (axis) {
        case ui::AxisDirection::Up:
            return Axis::Up;
        case ui::AxisDirection::Right:
            return Axis::Right;
        case ui::AxisDirection::Down:
            return Axis::Down;
        case ui::AxisDirection::Left:
            return Axis::Left;
    }
    return Axis::Down;
}

ui::AlignmentPolicy toPolicy(Alignment a) {
    switch (a) {
        case Alignment::Explicit:
            return ui::AlignmentPolicy::Explicit;
        case Alignment::KeepVisibleAtEnd:
            return ui::AlignmentPolicy::KeepVisibleAtEnd;
        case Alignment::KeepVisibleAtStart:
            return ui::AlignmentPolicy::KeepVisibleAtStart;
    }
    return ui::AlignmentPolicy::Explicit;
}

// Scroll views are named by their position among the views of this move, so the decision
// functions compare plain numbers.
struct ViewIds {
    std::vector<const void*> views;
    // Numbers follow the order of first sight: views A, B, A give 0, 1, 0. They mean something
    // only within one ViewIds, which lives for a single move.
    int of(const void* view) {
        for (std::size_t i = 0; i < views.size(); ++i)
            if (views[i] == view) return int(i);
        views.push_back(view);
        return int(views.size() - 1);
    }
};

// Every node of a move has to be built with the same ids; otherwise sameScroll would compare
// numbers from different tables.
Node toNode(const ui::Candidate& c, int id, int treeOrder, ViewIds& ids) {
    Node n;
    n.id = id;
    n.rect = c.rect;
    if (c.hasScroll()) {
        n.scroll = ids.of(c.scroll);
        n.axis = toAxis(c.axis);
        // The cast is unchecked and relies on c.scroll pointing to a ui::ScrollView whenever
        // hasScroll() is true.
        const auto* view = static_cast<const ui::ScrollView*>(c.scroll);
        // Mapped to the window so that it shares the coordinates of n.rect, which shownInItsView
        // compares it with.
        n.viewport = QRectF(QPointF(view->mapTo(view->window(), QPoint(0, 0))), view->size());
        // The walk begins outside the nearest view, so outerScrolls does not contain n.scroll
        // itself.
        for (const ui::ScrollView* outer = ui::ScrollView::of(view); outer;
             outer = ui::ScrollView::of(outer))
            n.outerScrolls.push_back(ids.of(outer));
    }
    if (auto* my = qobject_cast<MyFocusNode*>(c.node)) {
        n.isMyFocusNode = true;
        n.tag = my->tag;
        n.index = my->index;
    }
    n.treeOrder = treeOrder;
    return n;
}

}  // namespace

Direction toDirection(ui::TraversalDirection direction) {
    switch (direction) {
        case ui::TraversalDirection::Up:
            return Direction::Up;
        case ui::TraversalDirection::Right:
            return Direction::Right;
        case ui::TraversalDirection::Down:
            return Direction::Down;
        case ui::TraversalDirection::Left:
            return Direction::Left;
    }
    return Direction::Down;
}

Input describeMove(ui::FocusNode* current, ui::TraversalDirection direction,
                   std::vector<ui::Candidate>& live) {
    Input in;
    in.direction = toDirection(direction);
    in.windowHeight = ui::Screen::windowSize().height();
    ui::FocusScopeNode* scope = ui::scopeFor(current);
    live = ui::collectCandidates(scope);
    ViewIds ids;
    in.candidates.reserve(live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        in.candidates.push_back(toNode(live[i], int(i), int(i), ids));
    }
    // The current node gets this id even when it is also a candidate; -1 cannot clash with a
    // position, as those start at 0.
    in.current = toNode(ui::describe(current), kCurrentNode, -1, ids);
    if (ui::FocusNode* f = scope ? scope->focusedChild() : nullptr) {
        // F keeps its candidate id when it is one, so the outcome can name it.
        int id = kCurrentNode;
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (live[i].node == f) id = int(i);
        }
        in.focused = toNode(ui::describe(f), id, -1, ids);
    }
    return in;
}

void carryOut(const Outcome& outcome, const std::vector<ui::Candidate>& live,
              ui::FocusNode* current) {
    for (const QString& line : outcome.prints) kit::print(line);
    // A move without a target ends after its console lines: no sound, focus, scroll or event
    // follows.
    if (!outcome.target) return;
    // The id has to be one that the input handed out: kCurrentNode means current, and other values
    // index live directly.
    ui::FocusNode* target =
        *outcome.target == kCurrentNode ? current : live[std::size_t(*outcome.target)].node;
    if (outcome.playSound) playFocusSound();
    // Handlers that run on the focus change or on a scroll may delete the target; the guard then
    // turns null and the remaining scrolls are dropped.
    QPointer<ui::FocusNode> guard(target);
    target->requestFocus();
    for (const EnsureVisible& e : outcome.ensureVisible) {
        if (!guard) break;
        ui::ensureVisible(target, e.alignment, toPolicy(e.policy), e.durationMs,
                          ui::ScrollCurve::Ease);
    }
    if (outcome.scrollToTop) EventBusUtils::_getInstance().bus.fire(HomeScrollToTopEvent{});
}

// Without a current node nothing is described or decided. The result is the decision's handled
// flag, not a check that the focus really moved.
bool runMove(ui::FocusNode* current, ui::TraversalDirection direction, const Decide& decide,
             std::optional<QString> currentType) {
    if (!current) return false;
    std::vector<ui::Candidate> live;
    Input in = describeMove(current, direction, live);
    in.currentType = std::move(currentType);
    const Outcome outcome = decide(in);
    carryOut(outcome, live, current);
    return outcome.handled;
}

// The channel is made on the first call and reused by later ones.
void playFocusSound() {
    // Not awaited: on the desktop no native side answers, and the move must not wait for it.
    static const engine::MethodChannel channel(QStringLiteral("com.velmor.tv.video/sound"));
    channel.invokeMethod(QStringLiteral("playSound"), QVariant(), engine::ReplyCallback());
}

}  // namespace traversal
