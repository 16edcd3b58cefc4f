#pragma once
// What the system's traversal policies decide on, apart from any widget: the candidates of a
// directional move with their geometry, and what the move then does. The policies' decision
// functions are pure over these, so their geometry rules can be checked with tables; a thin
// adapter fills the input from the live focus tree and carries out the outcome.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace traversal {

enum class Direction { Up, Right, Down, Left };
// The direction in which a scrollable view's offset grows.
enum class Axis { Up, Right, Down, Left };
enum class Alignment { Explicit, KeepVisibleAtEnd, KeepVisibleAtStart };
enum class Curve { Ease };

inline constexpr int kScrollDurationMs = 300;

struct Node {
    int id = 0;
    // Window rectangle in logical pixels, including the current paint scale of its view.
    QRectF rect;
    // The nearest enclosing scrollable view and its axis; both absent outside every scrollable.
    std::optional<int> scroll;
    std::optional<Axis> axis;
    // The scrollable views around S(n), innermost first: the page's list around a strip.
    std::vector<int> outerScrolls;
    // What S(n) shows of its content, in window coordinates; absent outside every scrollable.
    std::optional<QRectF> viewport;
    bool isMyFocusNode = false;
    std::optional<QString> tag;
    QString index = QStringLiteral("0");
    // Position in focus-tree order; equal sort keys keep this order.
    int treeOrder = 0;

    bool hasTag(const char* t) const { return isMyFocusNode && tag && *tag == QLatin1String(t); }
};

struct Input {
    std::vector<Node> candidates;
    // The primary focus (the scope itself when nothing inside it has the focus).
    Node current;
    // F: the scope's focused child.
    std::optional<Node> focused;
    Direction direction = Direction::Down;
    // The selected home tab; absent when no home controller is registered.
    std::optional<QString> currentType;
    double windowHeight = 1080.0;
};

struct EnsureVisible {
    int node = 0;
    std::optional<int> view;  // the innermost view of the node; the request scrolls all of them
    double alignment = 0.0;
    Alignment policy = Alignment::Explicit;
    int durationMs = 0;  // 0 jumps
    Curve curve = Curve::Ease;

    bool operator==(const EnsureVisible&) const = default;
};

struct Outcome {
    bool handled = false;                      // what inDirection returns
    std::optional<int> target;                 // the node that gets the focus
    std::vector<EnsureVisible> ensureVisible;  // in the order they are to be made
    QStringList prints;                        // console lines, in order
    bool scrollToTop = false;                  // fire HomeScrollToTopEvent
    bool playSound = false;                    // invoke "playSound" on the sound channel
};

// A rectangle meets a band when they overlap with a positive width and a positive height.
bool meets(const QRectF& rect, const QRectF& band);
// S(a) == S(b); an absent view equals nothing, not even another absent one.
bool sameScroll(const Node& a, const Node& b);
bool isHorizontal(const std::optional<Axis>& axis);
// n lies in a horizontal list inside the view `outer` (at any depth).
bool inHorizontalListInside(const Node& n, const std::optional<int>& outer);
// Some of n shows through S(n), or n lies outside every scrollable.
bool shownInItsView(const Node& n);
// "up", "right", "down", "left", or "null" without a view.
QString axisName(const std::optional<Axis>& axis);
// rect scaled about its centre (views painted at a scale report their rectangle this way).
QRectF scaledAbout(const QRectF& rect, double scale);

// The candidates in focus-tree order (stable by treeOrder).
std::vector<const Node*> inTreeOrder(const std::vector<Node>& candidates);
// The toolkit's first node in a direction: smallest top (down), largest bottom (up), smallest
// left (right), largest right (left); ties go to the earlier node in tree order.
const Node* firstInDirection(const std::vector<const Node*>& ordered, Direction direction);

// A move onto target: handled, with the move sound, nothing revealed yet.
Outcome focusOutcome(const Node& target);
// Reveals target in its scroll view at alignment, over the policies' scroll time and curve.
void reveal(Outcome& out, const Node& target, double alignment, Alignment placement);
// The reveal of a move in direction: along a row the edge the move enters from stays in view,
// across rows the target is centred.
void revealForDirection(Outcome& out, const Node& target, Direction direction);

// Large finite numbers make an unbounded band without infinities in the arithmetic.
inline constexpr double kUnbounded = 1e9;

}  // namespace traversal
