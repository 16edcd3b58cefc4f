#pragma once
// Traversal policies decide where an arrow key moves the focus.
//
// Every policy is a pure core over a vector of Candidates (rectangle, scrollable, tree order)
// plus a thin adapter that feeds it from the live focus tree and carries out the move (request
// the focus, then the ensure-visible requests). The cores are tested as tables without widgets;
// the app's own policies reuse collectCandidates, describe, scrollViewOf and ensureVisible.
//
// Next and previous follow tree order in every policy; only the directional move differs.

#include "ui/focus/focus_node.h"
#include "ui/focus/focus_types.h"

#include <QHash>
#include <QRectF>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class ScrollView;

// One focusable node as the policy cores see it. The vector order is the focus-tree order.
struct Candidate {
    FocusNode* node = nullptr;     // the live node (not read by the cores)
    int id = 0;                    // the caller's name for it (table tests)
    QRectF rect;                   // window logical pixels, paint scale included
    const void* scroll = nullptr;  // identity of S(n), the nearest enclosing scroll view
    AxisDirection axis = AxisDirection::Down;  // S(n)'s axis; meaningless without S(n)
    bool scrollAtEdge = true;                  // S(n)'s offset is at either end of its range

    bool hasScroll() const { return scroll != nullptr; }
    bool horizontalScroll() const { return scroll && isHorizontal(axis); }
    // S(n) is a list laid out in reverse horizontally (its first item at the right end).
    bool leftwardScroll() const { return scroll && axis == AxisDirection::Left; }
};

// The live adapter's side.
ScrollView* scrollViewOf(const FocusNode* node);  // S(n)
Candidate describe(FocusNode* node, int id = 0);
std::vector<Candidate> collectCandidates(const FocusScopeNode* scope);
// The scope a move of current works in: current itself when it is a scope, else its enclosing one.
FocusScopeNode* scopeFor(FocusNode* current);

// Pure cores. Indices are into the candidate vector.

// The first candidate in the direction: smallest top edge for down, largest bottom for up,
// smallest left for right, largest right for left; ties to the earlier in tree order.
std::optional<size_t> firstInDirection(const std::vector<Candidate>& candidates,
                                       TraversalDirection direction);

// The standard directional move from F: beyond F's edge, nearest first, the first that overlaps
// F's band; else the nearest by the other axis' centre distance. Inside a scroll view that is not
// at either end only its own nodes count, when it has any.
std::optional<size_t> standardTarget(const std::vector<Candidate>& candidates,
                                     const Candidate& focused, TraversalDirection direction);

// Positive-area overlap (touching edges do not count).
bool meets(const QRectF& a, const QRectF& b);

// Where the first arrow key goes while nothing in scope has the focus: the page's entry (see
// FocusManager::setEntryFocus) when it is a candidate; else the first candidate in the
// direction, not counting the nodes reached from the content while others remain; current when
// there is no candidate at all.
FocusNode* firstFocusTarget(const FocusScopeNode* scope, const std::vector<Candidate>& candidates,
                            TraversalDirection direction, FocusNode* current);

class TraversalPolicy {
  public:
    virtual ~TraversalPolicy() = default;

    // Moves the focus from current (the primary focus: a node, or a scope with nothing focused).
    // True when the focus step ran; false when nothing changed (no focus move, no scroll).
    virtual bool inDirection(FocusNode* current, TraversalDirection direction) = 0;

    // Tree order inside current's scope, wrapping at the ends; from the scope's focused child,
    // or from the start (the end) when it has none. nullptr when there is no candidate.
    virtual FocusNode* next(FocusNode* current);
    virtual FocusNode* previous(FocusNode* current);

    // The first node of the scope in the direction (see firstInDirection), or nullptr.
    static FocusNode* findFirstFocusInDirection(const FocusScopeNode* scope,
                                                TraversalDirection direction);

  protected:
    FocusNode* inTreeOrder(FocusNode* current, bool forward);
};

// The standard directional traversal for every page without a policy of its own. It remembers,
// per scope, the moves it made, so a reversed move returns to the node it came from.
class StandardDirectionalPolicy : public TraversalPolicy {
  public:
    StandardDirectionalPolicy();
    ~StandardDirectionalPolicy() override;
    bool inDirection(FocusNode* current, TraversalDirection direction) override;
    // Forgets the remembered moves of every scope.
    void reset();

  private:
    struct Step {
        TraversalDirection direction;
        QPointer<FocusNode> from;
        QPointer<FocusNode> to;
    };
    bool returnIfReversed(FocusScopeNode* scope, FocusNode* focused, TraversalDirection direction,
                          const std::vector<Candidate>& candidates);
    QHash<const FocusScopeNode*, std::vector<Step>> history_;
    std::unique_ptr<QObject> context_;  // ends the clean-up connections with the policy
};

// Focus then reveal: requests the focus for target and jumps every enclosing scroll view just
// far enough to show it (keep at start when it lies before the start, at end beyond the end).
void focusAndReveal(FocusNode* target);

}  // namespace ui
