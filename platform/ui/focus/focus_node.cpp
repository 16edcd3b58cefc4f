/*
 * Implements the node side of the focus tree, while the manager singleton keeps the tree itself
 * and the primary focus. An attachment registers a widget and node pair with the manager. From
 * then on a node's host, rectangle and enclosing scope are worked out from the widget tree on each
 * call, so they follow a view that is hidden or moved. Scopes keep an ordered history of nodes,
 * from which the child to focus again is chosen, and walk the widgets below their host to list the
 * candidates for traversal. Focus requests and focus queries go to the manager.
 */
#include "ui/focus/focus_node.h"

#include "ui/focus/focus_manager.h"

#include <algorithm>

namespace ui {

QEasingCurve easingCurve(ScrollCurve curve) {
    switch (curve) {
        case ScrollCurve::Ease: {
            // A Bezier spline easing starts at (0, 0) and its last segment has to end at (1, 1),
            // which is why the third point is the end point and only the first two shape the
            // curve.
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
            return c;
        }
        case ScrollCurve::EaseInOut:
            return QEasingCurve(QEasingCurve::InOutCubic);
        case ScrollCurve::BounceIn:
            return QEasingCurve(QEasingCurve::InBounce);
        case ScrollCurve::Linear:
            return QEasingCurve(QEasingCurve::Linear);
    }
    // Reached only by a value outside the enumerators; it falls back to constant speed.
    return QEasingCurve(QEasingCurve::Linear);
}

// Tests isHidden() rather than isVisible(), so a view in a window not yet shown can still count.
// The loop stops before the window, so passing a window itself gives true.
bool isShownInWindow(const QWidget* widget) {
    if (!widget) return false;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden()) return false;
    }
    return true;
}

FocusNode* nodeOfWidget(const QWidget* widget) {
    return FocusManager::instance().nodeOf(widget);
}

bool activateByClick(FocusNode* node) {
    if (!node || !node->isAttached()) return false;
    return node->activate();
}

// --- FocusNode ---

FocusNode::FocusNode(QObject* parent) : QObject(parent) {}
FocusNode::FocusNode(const QString& debugLabel, QObject* parent)
    : QObject(parent), label_(debugLabel) {}

FocusNode::~FocusNode() {
    FocusManager::instance().nodeDestroyed(this);
}

// Setting the same value again does nothing. Turning the flag back on changes only the flag: it
// does not request the focus.
void FocusNode::setCanRequestFocus(bool can) {
    if (canRequestFocus_ == can) return;
    canRequestFocus_ = can;
    // A node that can no longer take the focus gives it up like a detached one.
    if (!can) FocusManager::instance().scheduleValidation();
}

bool FocusNode::hasFocus() const {
    return FocusManager::instance().isInFocusPath(this);
}
bool FocusNode::hasPrimaryFocus() const {
    return FocusManager::instance().primaryFocus() == this;
}
void FocusNode::requestFocus() {
    FocusManager::instance().requestFocus(this);
}

// With several carriers the search runs from the newest to the oldest and the first one shown
// wins: for A then B, with B hidden, the host is A. When none is shown, the newest one still alive
// is returned, so a non-null host does not mean the node is attached. The result is null when the
// carriers are gone.
QWidget* FocusNode::host() const {
    // Most nodes have one carrier: no need to ask which of several is shown.
    if (hosts_.size() == 1) return hosts_.front().data();
    QWidget* fallback = nullptr;
    for (auto it = hosts_.rbegin(); it != hosts_.rend(); ++it) {
        QWidget* w = it->data();
        if (!w) continue;
        if (isShownInWindow(w)) return w;
        if (!fallback) fallback = w;
    }
    return fallback;
}

bool FocusNode::isAttached() const {
    return isShownInWindow(host());
}

// Empty without a host. A 100 x 200 host at (10, 20) with scale 0.97 has its centre at (60, 120),
// so the result is 97 x 194 with its top left at (11.5, 23).
QRectF FocusNode::rect() const {
    QWidget* h = host();
    if (!h) return {};
    const QPoint topLeft = h->mapTo(h->window(), QPoint(0, 0));
    QRectF r(QPointF(topLeft), QSizeF(h->size()));
    if (auto* scaled = dynamic_cast<const ScaledFocusHost*>(h)) {
        const double s = scaled->focusPaintScale();
        if (s != 1.0) {
            const QPointF c = r.center();
            r = QRectF(c.x() - r.width() * s / 2, c.y() - r.height() * s / 2, r.width() * s,
                       r.height() * s);
        }
    }
    return r;
}

// The walk starts at the host's parent, so a scope never finds itself. It uses the host alone, so
// a node with several carriers can change scope when a different one becomes its host.
FocusScopeNode* FocusNode::enclosingScope() const {
    QWidget* h = host();
    if (!h) return nullptr;
    const FocusManager& m = FocusManager::instance();
    for (QWidget* w = h->parentWidget(); w; w = w->parentWidget()) {
        FocusNode* n = m.nodeOf(w);
        if (n && n->isScope()) return static_cast<FocusScopeNode*>(n);
    }
    return nullptr;
}

bool FocusNode::activate() {
    if (!canRequestFocus_ || !onActivate) return false;
    // A copy: the action may replace it, or close the page that owns this node.
    auto action = onActivate;
    action();
    // No member may be read after the action has run, since the node may be gone by then.
    return true;
}

// --- FocusScopeNode ---

FocusScopeNode::FocusScopeNode(QObject* parent) : FocusNode(parent) {
    FocusManager::instance().scopes_.push_back(this);
}
FocusScopeNode::FocusScopeNode(const QString& debugLabel, QObject* parent)
    : FocusNode(debugLabel, parent) {
    FocusManager::instance().scopes_.push_back(this);
}
FocusScopeNode::~FocusScopeNode() {
    // The manager's lists of scopes let this one go while it is still a scope: once ~FocusNode
    // runs, reading a QPointer<FocusScopeNode> to it would cast to a type it no longer has.
    FocusManager& manager = FocusManager::instance();
    // Also sweeps out entries whose scope has already been destroyed.
    auto drop = [this](std::vector<QPointer<FocusScopeNode>>& v) {
        v.erase(
            std::remove_if(v.begin(), v.end(),
                           [this](const QPointer<FocusScopeNode>& s) { return !s || s == this; }),
            v.end());
    };
    drop(manager.scopes_);
    drop(manager.primaryScopes_);
}

// Detached entries are passed over but kept, so a node whose view is rebuilt gets its place back
// unless the history was pruned meanwhile.
FocusNode* FocusScopeNode::focusedChild() const {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
        FocusNode* n = it->data();
        if (n && n->isAttached()) return n;
    }
    return nullptr;
}

QList<FocusNode*> FocusScopeNode::history() const {
    QList<FocusNode*> out;
    for (const auto& n : history_) {
        if (n) out.append(n.data());
    }
    return out;
}

// Forgetting first keeps one entry per node, with the latest at the back: recording A in A, B, C
// gives B, C, A.
void FocusScopeNode::recordFocus(FocusNode* node) {
    forget(node);
    history_.emplace_back(node);
}

void FocusScopeNode::forget(FocusNode* node) {
    history_.erase(std::remove_if(history_.begin(), history_.end(),
                                  [node](const QPointer<FocusNode>& n) { return !n || n == node; }),
                   history_.end());
}

// Unlike the lookup in focusedChild(), this loses the place of a detached node for good; attaching
// it again does not bring it back.
void FocusScopeNode::pruneDetached() {
    history_.erase(
        std::remove_if(history_.begin(), history_.end(),
                       [](const QPointer<FocusNode>& n) { return !n || !n->isAttached(); }),
        history_.end());
}

namespace {
void collect(const QWidget* widget, const FocusManager& manager, QList<FocusNode*>& out);

void visit(const QWidget* w, const FocusManager& manager, QList<FocusNode*>& out) {
    if (w->isHidden()) return;
    FocusNode* n = nodeOfWidget(w);
    // A node carried by several widgets is listed once, at its current host; its other carriers
    // are searched like plain widgets.
    if (n && n->host() == w) {
        if (n->isScope()) {
            // A nested scope takes part through its own descendants, not as a node.
            out.append(static_cast<FocusScopeNode*>(n)->traversalDescendants());
            return;
        }
        // A node left out here still has its children visited below, and a listed node comes
        // before its descendants.
        if (n->canRequestFocus() && !n->skipTraversal()) out.append(n);
    }
    collect(w, manager, out);
}

void collect(const QWidget* widget, const FocusManager& manager, QList<FocusNode*>& out) {
    for (QObject* child : widget->children()) {
        if (!child->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(child);
        // A dialog or popup can be a child object of a view, yet it is a window of its own and not
        // part of this tree.
        if (w->isWindow()) continue;
        visit(w, manager, out);
    }
}
}  // namespace

// Nested scopes come back through this same method, so one that cannot take the focus removes its
// whole subtree from the outer list.
QList<FocusNode*> FocusScopeNode::traversalDescendants() const {
    QList<FocusNode*> out;
    if (!canRequestFocus()) return out;
    QWidget* h = host();
    if (!h || !isShownInWindow(h)) return out;
    collect(h, FocusManager::instance(), out);
    return out;
}

// --- FocusAttachment ---

FocusAttachment::FocusAttachment(QWidget* host, FocusNode* node) {
    reset(host, node);
}

FocusAttachment::~FocusAttachment() {
    reset();
}

// The registration names the host and node, not this object, so a move only hands over the fields.
// The source must be emptied, or its destructor would detach the pair the new object now holds.
FocusAttachment::FocusAttachment(FocusAttachment&& other) noexcept
    : rawHost_(other.rawHost_), host_(other.host_), node_(other.node_) {
    other.rawHost_ = nullptr;
    other.host_.clear();
    other.node_.clear();
}

FocusAttachment& FocusAttachment::operator=(FocusAttachment&& other) noexcept {
    // Without this check a self-move would detach the pair and then copy the cleared fields.
    if (this != &other) {
        reset();
        rawHost_ = other.rawHost_;
        host_ = other.host_;
        node_ = other.node_;
        other.rawHost_ = nullptr;
        other.host_.clear();
        other.node_.clear();
    }
    return *this;
}

// The old pair is detached before the new one is attached, so one attachment holds at most one
// registration. If either argument is null, it ends up detached.
void FocusAttachment::reset(QWidget* host, FocusNode* node) {
    if (rawHost_) {
        // node_ is null here when the node was destroyed before its view, so detach() can be
        // called with a null node.
        FocusManager::instance().detach(rawHost_, node_);
        rawHost_ = nullptr;
        host_.clear();
        node_.clear();
    }
    if (host && node) {
        rawHost_ = host;
        host_ = host;
        node_ = node;
        FocusManager::instance().attach(host, node);
    }
}

}  // namespace ui
