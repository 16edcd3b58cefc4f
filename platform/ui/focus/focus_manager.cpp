/*
 * Decides which node of the UI holds the keyboard focus and turns key presses and the mouse's back
 * button into moves, activations and back requests. Nodes are tied to widgets, and the focus path
 * follows the widget parents outwards from the primary node's host. A route gets a scope when it
 * is pushed, and enclosing scopes remember their focused child, so uncovering a route can give the
 * focus back. Focus changes take effect at once, while listeners hear of them in a queued flush,
 * which first checks that the primary node is still usable. Keys run that flush before they are
 * read, so handlers see current state.
 */
#include "ui/focus/focus_manager.h"

#include "kit/navigator.h"
#include "ui/focus/traversal_policy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQueue>
#include <algorithm>

namespace ui {

namespace {
// Drops dead pointers along with the match, so these lists shed destroyed nodes and navigators
// whenever something else is removed.
template <class T>
void eraseNullOr(std::vector<QPointer<T>>& v, const QObject* which) {
    v.erase(std::remove_if(v.begin(), v.end(),
                           [which](const QPointer<T>& p) { return !p || p.data() == which; }),
            v.end());
}

// Through nested scopes down to the deepest focused child; the scope itself when it has none.
FocusNode* deepestFocused(FocusScopeNode* scope) {
    // Follows the remembered children from scope to scope: a route scope that remembers a nested
    // scope, which remembers a button, yields the button. A null scope gives null.
    FocusNode* f = scope;
    while (f && f->isScope()) {
        FocusNode* child = static_cast<FocusScopeNode*>(f)->focusedChild();
        if (!child) break;
        f = child;
    }
    return f;
}
}  // namespace

FocusManager& FocusManager::instance() {
    // Allocated once and not deleted, so its destructor does not run at exit and objects torn down
    // late can still call the manager.
    static FocusManager* manager = new FocusManager;
    return *manager;
}

FocusManager::FocusManager() : standard_(std::make_unique<StandardDirectionalPolicy>()) {
    // Non-owning: the standard policy lives as long as the manager.
    standardShared_ = std::shared_ptr<TraversalPolicy>(std::shared_ptr<void>(), standard_.get());
    using K = QKeyCombination;
    // These are entered without modifiers and intentFor matches the whole combination, so Ctrl+Up
    // does not count as MoveUp unless setShortcut adds it.
    for (auto [key, intent] :
         {std::pair{Qt::Key_Up, Intent::MoveUp}, std::pair{Qt::Key_Right, Intent::MoveRight},
          std::pair{Qt::Key_Down, Intent::MoveDown}, std::pair{Qt::Key_Left, Intent::MoveLeft},
          std::pair{Qt::Key_Return, Intent::Activate}, std::pair{Qt::Key_Enter, Intent::Activate},
          std::pair{Qt::Key_Space, Intent::Activate}, std::pair{Qt::Key_Select, Intent::Activate},
          std::pair{Qt::Key_Tab, Intent::Next}, std::pair{Qt::Key_Escape, Intent::Back},
          std::pair{Qt::Key_Back, Intent::Back}}) {
        shortcuts_.insert(K(key).toCombined(), intent);
    }
    // Shift+Tab arrives as Backtab, with or without the Shift modifier.
    shortcuts_.insert(K(Qt::Key_Backtab).toCombined(), Intent::Previous);
    shortcuts_.insert(K(Qt::ShiftModifier, Qt::Key_Backtab).toCombined(), Intent::Previous);
    shortcuts_.insert(K(Qt::ShiftModifier, Qt::Key_Tab).toCombined(), Intent::Previous);
    // Hide events of hosts and the mouse's back button reach us through the application.
    if (qApp) qApp->installEventFilter(this);
}

FocusManager::~FocusManager() = default;

// --- binding ---

void FocusManager::bind(QWidget* root, kit::Navigator* navigator) {
    // The old binding goes first, so routes and focus of the previous root cannot mix with the new
    // one's.
    unbind();
    // Repeated from the constructor, which installs nothing if it ran before the application
    // object existed. Qt does not install the same filter twice on an object.
    if (qApp) qApp->installEventFilter(this);
    root_ = root;
    if (root_) {
        // eventFilter takes key presses from the root widget alone, so the root must be able to
        // hold Qt's own keyboard focus and is given it here.
        root_->setFocusPolicy(Qt::StrongFocus);
        root_->setFocus(Qt::OtherFocusReason);
    }
    navigator_ = navigator;
    if (navigator) addNavigator(navigator);
}

void FocusManager::unbind() {
    for (const auto& nav : navigators_) {
        if (nav) disconnect(nav, nullptr, this, nullptr);
    }
    navigators_.clear();
    // The entries are moved out before the scopes are deleted, so a lookup made during the
    // deletions finds no half-removed route.
    std::vector<RouteScope> routes = std::move(routes_);
    routes_.clear();
    for (RouteScope& r : routes) {
        // The attachment was built on the scope, so it is released while the scope still exists.
        // If the scope has already gone, its pointer reads null and the delete does nothing.
        r.attachment.reset();
        delete r.scope.data();
    }
    navigator_.clear();
    root_.clear();
    primary_.clear();
    primaryScopes_.clear();
    path_.clear();
    // Cleared together with primary_, so the two agree and unbinding by itself causes no
    // primaryFocusChanged.
    reportedPrimary_.clear();
    pending_.clear();
    standard_->reset();
}

void FocusManager::addNavigator(kit::Navigator* navigator) {
    if (!navigator) return;
    for (const auto& n : navigators_) {
        // A second registration would connect the signals twice.
        if (n == navigator) return;
    }
    navigators_.emplace_back(navigator);
    connect(navigator, &kit::Navigator::routePushed, this, &FocusManager::onRoutePushed);
    connect(navigator, &kit::Navigator::routePopped, this, &FocusManager::onRouteGone);
    connect(navigator, &kit::Navigator::routeRemoved, this, &FocusManager::onRouteGone);
    connect(navigator, &kit::Navigator::routeUncovered, this, &FocusManager::onRouteUncovered);
    connect(navigator, &QObject::destroyed, this,
            [this, navigator] { forgetNavigator(navigator); });
    // Routes pushed before the navigator was added are caught up here. They take the same path as
    // new ones, so just the navigator's current route can claim the focus.
    for (kit::Route* r : navigator->stack()) onRoutePushed(r);
}

void FocusManager::removeNavigator(kit::Navigator* navigator) {
    if (!navigator) return;
    // This also cuts the connection to destroyed(), so a later deletion of the navigator does not
    // run forgetNavigator again.
    disconnect(navigator, nullptr, this, nullptr);
    forgetNavigator(navigator);
}

void FocusManager::forgetNavigator(kit::Navigator* navigator) {
    eraseNullOr(navigators_, navigator);
    for (auto it = routes_.begin(); it != routes_.end();) {
        // Entries without a navigator go as well: weak pointers already read null when destroyed()
        // is emitted, so comparing addresses alone would miss them.
        if (!it->navigator || it->navigator == navigator) {
            it->attachment.reset();
            delete it->scope.data();
            it = routes_.erase(it);
        } else {
            ++it;
        }
    }
    if (navigator_ == navigator) navigator_.clear();
    // The focused node may have lived in a removed route, so a new holder is looked for at the
    // next flush.
    scheduleValidation();
}

FocusScopeNode* FocusManager::scopeOf(const kit::Route* route) const {
    for (const RouteScope& r : routes_) {
        if (r.route == route) return r.scope;
    }
    return nullptr;
}

FocusScopeNode* FocusManager::topScope() const {
    // Looks at the application's navigator alone; the routes of nested stacks do not count as the
    // top here.
    if (!navigator_) return nullptr;
    return scopeOf(navigator_->current());
}

void FocusManager::onRoutePushed(kit::Route* route) {
    // A known route is left alone, so replaying a navigator's stack cannot give a route two
    // scopes.
    if (!route || scopeOf(route)) return;
    auto* navigator = qobject_cast<kit::Navigator*>(route->parent());
    RouteScope entry;
    entry.route = route;
    entry.navigator = navigator;
    entry.scope = new FocusScopeNode(QStringLiteral("route ") + route->name(), route);
    entry.attachment = std::make_unique<FocusAttachment>(route->host(), entry.scope.data());
    // Kept as a plain pointer because the entry is moved into routes_ on the next line and is
    // still needed afterwards.
    FocusScopeNode* scope = entry.scope;
    routes_.push_back(std::move(entry));
    // The pushed route's scope takes the primary focus; its page moves it inside later. A route of
    // a nested stack that is being built inside a page not yet shown waits for its page.
    if (navigator && navigator->current() == route && scope->isAttached()) setPrimary(scope);
}

void FocusManager::onRouteGone(kit::Route* route) {
    // Serves both popping and removal. The entry leaves routes_ before its scope is deleted, and a
    // second signal for the same route finds nothing and does nothing.
    for (auto it = routes_.begin(); it != routes_.end(); ++it) {
        if (it->route != route) continue;
        RouteScope gone = std::move(*it);
        routes_.erase(it);
        gone.attachment.reset();
        delete gone.scope.data();
        scheduleValidation();
        return;
    }
}

void FocusManager::onRouteUncovered(kit::Route* route) {
    FocusScopeNode* scope = scopeOf(route);
    if (scope && scope->isAttached()) restore(scope);
}

// --- tree bookkeeping ---

void FocusManager::attach(QWidget* host, FocusNode* node) {
    // A host names one node at a time. When another node takes the host over, the previous node
    // loses it from its list and may no longer be attached, hence the validation.
    if (FocusNode* previous = hostNodes_.value(host); previous && previous != node) {
        auto& hs = previous->hosts_;
        hs.erase(std::remove_if(hs.begin(), hs.end(),
                                [host](const QPointer<QWidget>& w) { return !w || w == host; }),
                 hs.end());
        scheduleValidation();
    }
    hostNodes_.insert(host, node);
    // Attaching to the same host again must not connect to destroyed() a second time.
    if (!watchedHosts_.contains(host)) {
        // A host may go before its attachment: its address must not name a node afterwards.
        watchedHosts_.insert(host);
        connect(host, &QObject::destroyed, this, [this](QObject* o) {
            // The widget part is already destroyed at this point; the pointer serves just as a key
            // into the two containers.
            auto* w = static_cast<QWidget*>(o);
            watchedHosts_.remove(w);
            hostNodes_.remove(w);
        });
    }
    auto& hs = node->hosts_;
    // Removing the host before appending it keeps it in the list once and moves it to the end, and
    // clears out dead hosts on the way.
    hs.erase(std::remove_if(hs.begin(), hs.end(),
                            [host](const QPointer<QWidget>& w) { return !w || w == host; }),
             hs.end());
    hs.emplace_back(host);
}

void FocusManager::detach(QWidget* host, FocusNode* node) {
    // The entry is removed only if it still names this node: a new view may have attached another
    // node to the same host before the old attachment goes.
    if (host && hostNodes_.value(host) == node) hostNodes_.remove(host);
    if (!node) return;
    auto& hs = node->hosts_;
    hs.erase(std::remove_if(hs.begin(), hs.end(),
                            [host](const QPointer<QWidget>& w) { return !w || w == host; }),
             hs.end());
    // Whether the node is gone for good is decided at the end of the event: a new view may attach
    // it again in the same event (a rebuilt row, the tab bar moving between its two places).
    scheduleValidation();
}

void FocusManager::nodeDestroyed(FocusNode* node) {
    bool staleHost = false;
    for (const auto& h : node->hosts_) {
        if (!h)
            staleHost = true;
        else if (hostNodes_.value(h) == node)
            hostNodes_.remove(h);
    }
    if (staleHost) {
        // A host went without its attachment saying so: find its entry by value.
        for (auto it = hostNodes_.begin(); it != hostNodes_.end();) {
            it = it.value() == node ? hostNodes_.erase(it) : std::next(it);
        }
    }
    // Other scopes must not keep the dying node as their remembered child. The node itself is
    // skipped, as it may be a scope in the middle of its own destruction.
    for (const auto& s : scopes_) {
        if (s && s != node) s->forget(node);
    }
    eraseNullOr(pending_, node);
    eraseNullOr(primaryScopes_, node);
    eraseNullOr(path_, node);
    if (primary_ == node) {
        // primaryScopes_ keeps the enclosing scopes that are still alive, so validate can fall
        // back to the innermost of them.
        primary_.clear();
        scheduleValidation();
    }
    if (reportedPrimary_ == node) reportedPrimary_.clear();
}

FocusNode* FocusManager::nodeOf(const QWidget* widget) const {
    return hostNodes_.value(widget);
}

bool FocusManager::isInFocusPath(const FocusNode* node) const {
    FocusNode* p = primary_;
    if (!p || !node) return false;
    if (p == node) return true;
    QWidget* h = p->host();
    // Ancestry is read from the widgets, not from a stored node tree, so moving a host to another
    // parent changes the answer without further bookkeeping.
    for (QWidget* w = h ? h->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (hostNodes_.value(w) == node) return true;
    }
    return false;
}

std::vector<FocusNode*> FocusManager::focusPath(FocusNode* node) const {
    std::vector<FocusNode*> path;
    if (!node) return path;
    // The order is innermost first: the node, then the nodes on its host's ancestors. Widgets
    // without a node are passed over.
    path.push_back(node);
    QWidget* h = node->host();
    for (QWidget* w = h ? h->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (FocusNode* n = hostNodes_.value(w)) path.push_back(n);
    }
    return path;
}

// --- focus changes ---

void FocusManager::requestFocus(FocusNode* node) {
    if (!node || !node->canRequestFocus() || !node->isAttached()) return;
    FocusNode* target = node;
    if (node->isScope()) {
        target = deepestFocused(static_cast<FocusScopeNode*>(node));
        if (target->isScope()) {
            const QList<FocusNode*> first =
                static_cast<FocusScopeNode*>(target)->traversalDescendants();
            if (!first.isEmpty()) target = first.first();
        }
    }
    if (isCovered(target)) {
        // Only the top route receives keys: a request inside a covered route is remembered by
        // its scopes and takes effect when the route above goes.
        FocusNode* child = target;
        // Writes the chain that deepestFocused reads back later: the inner scope remembers the
        // target, the next one out remembers the inner scope, and so on.
        for (FocusScopeNode* s = target->enclosingScope(); s; s = s->enclosingScope()) {
            s->recordFocus(child);
            child = s;
        }
        return;
    }
    setPrimary(target);
}

bool FocusManager::isCovered(const FocusNode* node) const {
    // The walk goes through all enclosing scopes, because a route can be current in its nested
    // stack while the page holding that stack is covered. One covered level is enough.
    for (FocusScopeNode* s = node->isScope()
                                 ? static_cast<FocusScopeNode*>(const_cast<FocusNode*>(node))
                                 : node->enclosingScope();
         s; s = s->enclosingScope()) {
        for (const RouteScope& r : routes_) {
            if (r.scope != s) continue;
            if (r.navigator && r.route && r.navigator->current() != r.route) return true;
            // A scope belongs to one route, so the search moves outwards once that route proves to
            // be current.
            break;
        }
    }
    return false;
}

void FocusManager::restore(FocusScopeNode* scope) {
    // The restoring flag reaches listeners as the second argument of focusChanged, so they can
    // tell a returned focus from a requested one.
    setPrimary(deepestFocused(scope), true);
}

void FocusManager::setPrimary(FocusNode* node, bool restoring) {
    if (!node) return;
    std::vector<FocusNode*> before;
    for (const auto& n : path_) {
        if (n) before.push_back(n);
    }
    // The new path and primary are in place before anything is queued, because queueNotification
    // asks the nodes whether they have the focus.
    const std::vector<FocusNode*> after = focusPath(node);
    path_.assign(after.begin(), after.end());
    primary_ = node;
    primaryScopes_.clear();
    FocusNode* child = node;
    for (FocusScopeNode* s = node->enclosingScope(); s; s = s->enclosingScope()) {
        // Records the focus in the enclosing scopes, innermost first. validate relies on that
        // order in primaryScopes_ when it looks for the nearest fallback.
        s->recordFocus(child);
        primaryScopes_.emplace_back(s);
        child = s;
    }
    auto contains = [](const std::vector<FocusNode*>& v, FocusNode* n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    if (!restoring) {
        // A request through a node that a restore gave the focus back to, before listeners
        // heard of it, makes that gain a requested one too.
        for (FocusNode* n : after) {
            if (n->restoredGain_) n->requestedGain_ = true;
        }
    }
    // Just the differences are queued, losses before gains. Moving from A to B inside scope S
    // compares {A, S} with {B, S}: A is queued, then B, and S hears nothing.
    for (FocusNode* n : before) {
        if (!contains(after, n)) queueNotification(n);
    }
    for (FocusNode* n : after) {
        if (!contains(before, n)) queueNotification(n, restoring);
    }
    scheduleFlush();
}

void FocusManager::queueNotification(FocusNode* node, bool restoring) {
    if (!node) return;
    // A node that loses the focus is queued here as well: only the gains count for the flag.
    if (node->hasFocus()) (restoring ? node->restoredGain_ : node->requestedGain_) = true;
    // One entry per node is enough, since the flush reads the state at delivery. The gain flag
    // above is set even for a node already queued, so a later request still counts.
    if (node->notifyQueued_) return;
    node->notifyQueued_ = true;
    pending_.emplace_back(node);
}

void FocusManager::scheduleFlush() {
    // Several changes in one turn share one queued call. Without an application object nothing is
    // posted, and the changes wait for a direct call to flushNotifications.
    if (flushQueued_ || !QCoreApplication::instance()) return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct flush, such as the one before a key, clears the flag, so the call posted
            // earlier finds nothing to do.
            if (flushQueued_) flushNotifications();
        },
        Qt::QueuedConnection);
}

void FocusManager::scheduleValidation() {
    // Validation has no event of its own: it runs at the start of the next flush, or earlier if an
    // intent is handled first.
    scheduleFlush();
    validationQueued_ = true;
}

void FocusManager::flushNotifications() {
    // A listener that triggers another flush returns here; the outer loop picks up what it queued.
    if (flushing_) return;
    flushing_ = true;
    flushQueued_ = false;
    if (validationQueued_) validate();
    // Listeners may move the focus themselves: their changes are delivered in the same flush.
    for (int round = 0; round < 16; ++round) {
        if (validationQueued_) validate();
        if (pending_.empty() && reportedPrimary_ == primary_) break;
        // The batch is swapped out because listeners may add to pending_ while it is walked, and
        // weak pointers let a listener destroy a node further on.
        std::vector<QPointer<FocusNode>> batch;
        batch.swap(pending_);
        for (const QPointer<FocusNode>& p : batch) {
            if (!p) continue;
            // Cleared before the signal, so a change made by a listener can queue this node again
            // for the next round.
            p->notifyQueued_ = false;
            // A gain counts as restored only if no request joined it before delivery: restored and
            // then requested in the same turn is reported as requested.
            const bool restored = p->restoredGain_ && !p->requestedGain_;
            p->restoredGain_ = p->requestedGain_ = false;
            const bool now = p->hasFocus();
            // Only the net change is reported. If the focus went from A to B and back to A before
            // the flush, neither node emits anything.
            if (now == p->reportedFocus_) continue;
            p->reportedFocus_ = now;
            emit p->focusChanged(now, now && restored);
        }
        if (reportedPrimary_ != primary_) {
            // Updated before the signal, so a listener that moves the focus again makes the two
            // differ and gets another round.
            reportedPrimary_ = primary_;
            emit primaryFocusChanged(primary_);
        }
    }
    flushing_ = false;
    // Overwrites whatever scheduleFlush set during the loop. Nodes still queued after the last
    // round go to a new event; the flag is reset first because scheduleFlush returns early while
    // it is set.
    flushQueued_ = !pending_.empty();
    if (flushQueued_) {
        flushQueued_ = false;
        scheduleFlush();
    }
}

void FocusManager::validate() {
    validationQueued_ = false;
    for (const auto& s : scopes_) {
        if (s) s->pruneDetached();
    }
    FocusNode* p = primary_;
    // A scope may hold the focus whether or not it accepts requests, so canRequestFocus is tested
    // for plain nodes alone.
    const bool lost = !p || !p->isAttached() || (!p->isScope() && !p->canRequestFocus());
    if (!lost) return;
    FocusNode* fallback = nullptr;
    // If a focused row vanishes, the innermost scope around it that is still attached takes over;
    // failing that, the top route's scope.
    for (const auto& s : primaryScopes_) {
        if (s && s->isAttached()) {
            fallback = s;
            break;
        }
    }
    if (!fallback) fallback = topScope();
    if (fallback && fallback->isAttached()) {
        setPrimary(fallback);
    } else {
        // With nowhere to go, the old path is queued before it is cleared, or its nodes would not
        // hear that they lost the focus.
        for (const auto& n : path_) queueNotification(n);
        path_.clear();
        primary_.clear();
        primaryScopes_.clear();
        scheduleFlush();
    }
}

// --- keys ---

std::optional<Intent> FocusManager::intentFor(const QKeyEvent* event) const {
    // Keypad keys carry an extra modifier: the keypad's Enter arrives as Key_Enter with
    // KeypadModifier and must still match the plain entry. Other modifiers stay part of the match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int combined = QKeyCombination(mods, Qt::Key(event->key())).toCombined();
    auto it = shortcuts_.find(combined);
    if (it == shortcuts_.end()) return std::nullopt;
    return *it;
}

void FocusManager::setShortcut(QKeyCombination key, Intent intent) {
    // Replaces the intent of a combination already present. Lookups drop KeypadModifier, so a
    // combination registered with it is not found.
    shortcuts_.insert(key.toCombined(), intent);
}

void FocusManager::removeShortcut(QKeyCombination key) {
    shortcuts_.remove(key.toCombined());
}

void FocusManager::addKeyListener(QWidget* region, KeyListener listener) {
    if (!region || !listener) return;
    // There is no check for duplicates: a listener added twice for a region is called twice.
    // Entries go once their region has been destroyed.
    keyListeners_.push_back({region, std::move(listener)});
}

bool FocusManager::regionHoldsFocus(const QWidget* region) const {
    if (!region || !primary_) return false;
    const QWidget* host = primary_->host();
    if (!host) return false;
    if (host == region || region->isAncestorOf(host)) return true;
    // Nothing inside the page is focused: its route's scope holds the focus.
    return primary_->isScope() && host->isAncestorOf(region);
}

void FocusManager::offerRawKey(const RawKeyEvent& event) {
    flushNotifications();
    std::erase_if(keyListeners_, [](const ListenerEntry& e) { return !e.region; });
    // A copy: a listener may add another (a page built in its handler).
    const std::vector<ListenerEntry> listeners = keyListeners_;
    for (const ListenerEntry& e : listeners) {
        // Tested again just before the call, because an earlier listener may have destroyed the
        // region or moved the focus out of it.
        if (e.region && regionHoldsFocus(e.region)) e.listener(event);
    }
}

bool FocusManager::handleKey(QKeyEvent* event) {
    // State and listeners are current before the key is read.
    flushNotifications();
    // Raw listeners hear the key before it becomes an intent and cannot stop it, since they return
    // nothing.
    if (!keyListeners_.empty()) {
        RawKeyEvent raw;
        raw.down = event->type() == QEvent::KeyPress;
        raw.kind = KeyDataKind::Desktop;
        raw.keyCode = event->key();
        raw.qtKey = event->key();
        offerRawKey(raw);
    }
    const std::optional<Intent> intent = intentFor(event);
    if (!intent) return false;
    // The result is ignored on purpose of the return value: a key with an intent is consumed even
    // if nothing moved, such as an arrow at the edge of a page.
    handleIntent(*intent);
    return true;
}

bool FocusManager::handleIntent(Intent intent) {
    // The mouse's back button arrives here without the flush that handleKey does, so a pending
    // validation is done now.
    if (validationQueued_) validate();
    // With no primary node the move starts from the top route's scope, so an arrow key can still
    // enter the page.
    FocusNode* current = primary_ ? primary_.data() : topScope();
    auto move = [&](TraversalDirection d) {
        if (!current) return false;
        // Held for the move: a focus listener may rebuild the page and replace its policy.
        const std::shared_ptr<TraversalPolicy> policy = policyFor(current);
        return policy->inDirection(current, d);
    };
    switch (intent) {
        case Intent::MoveUp:
            return move(TraversalDirection::Up);
        case Intent::MoveRight:
            return move(TraversalDirection::Right);
        case Intent::MoveDown:
            return move(TraversalDirection::Down);
        case Intent::MoveLeft:
            return move(TraversalDirection::Left);
        case Intent::Activate:
            // A scope holding the focus means no item is focused, so there is nothing to activate.
            if (primary_ && !primary_->isScope()) return primary_->activate();
            return false;
        case Intent::Next:
            moveInTreeOrder(true);
            return true;
        case Intent::Previous:
            moveInTreeOrder(false);
            return true;
        case Intent::Back:
            if (kit::Navigator* nav = backNavigator()) {
                // Not awaited: the guard may wait on a dialog; the navigator checks its own state
                // after.
                [[maybe_unused]] auto task = nav->requestBack();
                return true;
            }
            return false;
    }
    return false;
}

void FocusManager::moveInTreeOrder(bool forward) {
    FocusNode* current = primary_ ? primary_.data() : topScope();
    if (!current) return;
    const std::shared_ptr<TraversalPolicy> policy = policyFor(current);
    if (FocusNode* target = forward ? policy->next(current) : policy->previous(current)) {
        focusAndReveal(target);
    }
}

kit::Navigator* FocusManager::backNavigator() const {
    // The innermost nested stack that can go back takes the request; else the application's.
    std::vector<FocusScopeNode*> scopes;
    // primaryScopes_ holds just the scopes around the primary node, so a primary that is itself a
    // scope is put in front.
    if (primary_ && primary_->isScope())
        scopes.push_back(static_cast<FocusScopeNode*>(primary_.data()));
    for (const auto& s : primaryScopes_) {
        if (s) scopes.push_back(s);
    }
    for (FocusScopeNode* s : scopes) {
        for (const RouteScope& r : routes_) {
            if (r.scope != s || !r.navigator || r.navigator == navigator_) continue;
            // A nested stack showing its first route has nothing to go back to, so the search goes
            // on outwards. With two routes it takes the request itself.
            if (r.navigator->stack().size() > 1) return r.navigator;
        }
    }
    return navigator_;
}

// --- traversal groups ---

void FocusManager::setTraversalGroup(QWidget* groupRoot, std::shared_ptr<TraversalPolicy> policy) {
    if (!groupRoot) return;
    // A null policy ends the group, after which policyFor looks further out or uses the standard
    // policy.
    if (!policy) {
        groups_.remove(groupRoot);
        return;
    }
    if (!groups_.contains(groupRoot)) {
        // The map is keyed by address, so the entry must go with the widget or a later widget at
        // the same address would inherit its policy.
        connect(groupRoot, &QObject::destroyed, this,
                [this, groupRoot] { groups_.remove(groupRoot); });
    }
    groups_.insert(groupRoot, std::move(policy));
}

std::shared_ptr<TraversalPolicy> FocusManager::traversalGroupOf(const QWidget* groupRoot) const {
    return groups_.value(groupRoot);
}

StandardDirectionalPolicy& FocusManager::standardPolicy() const {
    return *standard_;
}

std::shared_ptr<TraversalPolicy> FocusManager::policyFor(const FocusNode* node) const {
    if (!node) return standardShared_;
    QWidget* h = node->host();
    if (node->isScope() && h && !groups_.isEmpty()) {
        // A scope with nothing focused lies above its page's group: the group directly inside it
        // (the nearest by depth, not inside a nested scope) decides.
        QQueue<QWidget*> queue;
        queue.enqueue(h);
        while (!queue.isEmpty()) {
            QWidget* w = queue.dequeue();
            for (QObject* c : w->children()) {
                if (!c->isWidgetType()) continue;
                auto* cw = static_cast<QWidget*>(c);
                // Separate windows and hidden widgets are skipped with everything below them, so a
                // page that is not shown cannot lend its policy.
                if (cw->isWindow() || cw->isHidden()) continue;
                if (auto it = groups_.find(cw); it != groups_.end()) return *it;
                FocusNode* n = hostNodes_.value(cw);
                // Tested after the group lookup: a group set on a nested scope's own host still
                // counts, but groups further inside that scope do not.
                if (n && n->isScope()) continue;
                queue.enqueue(cw);
            }
        }
    }
    // For a plain node, or a scope with no group inside, the nearest group wins, starting at the
    // host itself.
    for (QWidget* w = h; w; w = w->parentWidget()) {
        if (auto it = groups_.find(w); it != groups_.end()) return *it;
    }
    return standardShared_;
}

void setTraversalGroup(QWidget* groupRoot, std::shared_ptr<TraversalPolicy> policy) {
    FocusManager::instance().setTraversalGroup(groupRoot, std::move(policy));
}

// --- entries ---

void FocusManager::setEntryFocus(QWidget* region, std::function<FocusNode*()> entry) {
    if (!region) return;
    // A region has one entry at most. Setting it again replaces the old one and moves it to the
    // end, and an empty function just removes it.
    std::erase_if(entries_,
                  [region](const EntryFocus& e) { return !e.region || e.region == region; });
    if (entry) entries_.push_back({region, std::move(entry)});
}

FocusNode* FocusManager::entryFocus(const FocusScopeNode* scope) const {
    QWidget* host = scope ? scope->host() : nullptr;
    if (!host) return nullptr;
    // Regions are tried in the order they were registered, and one whose function returns null
    // passes the turn to the next.
    for (const EntryFocus& e : entries_) {
        if (!e.region || !host->isAncestorOf(e.region) || !isShownInWindow(e.region)) continue;
        // The region's nearest scope must be this one: a page's entry is not a dialog's.
        const FocusNode* nearest = nullptr;
        for (QWidget* w = e.region; w && !nearest; w = w->parentWidget()) {
            if (FocusNode* n = hostNodes_.value(w); n && n->isScope() && n->host() == w)
                nearest = n;
        }
        // The walk stops at the first scope host found from the region outwards, so a region
        // inside a nested scope is not offered to the outer one.
        if (nearest != scope) continue;
        if (FocusNode* node = e.entry()) return node;
    }
    return nullptr;
}

void setEntryFocus(QWidget* region, std::function<FocusNode*()> entry) {
    FocusManager::instance().setEntryFocus(region, std::move(entry));
}

// --- events ---

bool FocusManager::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // The filter sits on the application and sees events for other objects too; without
            // this test one key press could be handled more than once as it passes between
            // widgets.
            if (root_ && watched == root_.data()) {
                if (handleKey(static_cast<QKeyEvent*>(event))) return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::BackButton || !root_ || !watched->isWidgetType()) break;
            if (static_cast<QWidget*>(watched)->window() != root_->window()) break;
            // Only the press asks to go back, while release and double click are swallowed too.
            // The second press of a double click arrives as MouseButtonDblClick, so it causes no
            // second request.
            if (event->type() == QEvent::MouseButtonPress) handleIntent(Intent::Back);
            return true;
        }
        case QEvent::Hide:
            if (watched->isWidgetType() && hostNodes_.contains(static_cast<QWidget*>(watched))) {
                // Hiding a host may leave the focus on something that is no longer shown. The
                // check waits for the flush, so a view hidden and replaced in one event is judged
                // by its final state.
                scheduleValidation();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
