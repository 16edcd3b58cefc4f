#pragma once
// The one focus manager of the application: the source of truth for focus.
//
// Qt's keyboard focus stays on the window's root (every view widget is Qt::NoFocus); bind() puts
// it there and hands every key press the root receives to handleKey(), before Qt's own Tab
// handling. Keys become intents: the arrows a directional move under the traversal policy of the
// focused node's group, Enter / keypad Enter / Space / Select activate the focused node, Tab and
// Shift+Tab the next and previous node in tree order, Escape / Back / the mouse's back button a
// back request to the top route.
//
// Each route of the bound navigators gets a focus scope hosted on the route's widget. A pushed
// route's scope takes the primary focus; when the route above goes, the uncovered route's scope
// gives it back to its focused child. A covered route keeps its widgets and its history.

#include "kit/navigator.h"
#include "ui/focus/focus_node.h"
#include "ui/focus/focus_types.h"

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace ui {

class TraversalPolicy;
class StandardDirectionalPolicy;

class FocusManager : public QObject {
    Q_OBJECT
  public:
    static FocusManager& instance();

    // The root takes Qt's keyboard focus and hands its key presses here; the navigator's routes
    // get their scopes. Binding again first forgets the previous root and navigators.
    void bind(QWidget* root, kit::Navigator* navigator);
    void unbind();
    // A nested navigation stack (a page with an application frame of its own).
    void addNavigator(kit::Navigator* navigator);
    void removeNavigator(kit::Navigator* navigator);

    QWidget* root() const { return root_; }
    kit::Navigator* navigator() const { return navigator_; }

    // The node that receives keys: a node, or a scope when nothing inside it has the focus.
    FocusNode* primaryFocus() const { return primary_; }
    // The node a widget carries (see nodeOfWidget).
    FocusNode* nodeOf(const QWidget* widget) const;
    // The scope of a route of a bound navigator.
    FocusScopeNode* scopeOf(const kit::Route* route) const;
    // The scope of the main navigator's top route.
    FocusScopeNode* topScope() const;

    bool handleKey(QKeyEvent* event);
    // Runs an intent as a key would.
    bool handleIntent(Intent intent);
    std::optional<Intent> intentFor(const QKeyEvent* event) const;
    void setShortcut(QKeyCombination key, Intent intent);

    // Page key listeners: every raw key event is offered first to the listeners whose region
    // holds the focus (the primary node's view lies inside the region, or nothing of the
    // region's route is focused but the route itself); they never consume it, and the focus
    // layer then handles the key as usual. A listener ends with its region.
    using KeyListener = std::function<void(const RawKeyEvent&)>;
    void addKeyListener(QWidget* region, KeyListener listener);
    // A raw event from a host that delivers its own key data (an Android host); offered to the
    // listeners only.
    void offerRawKey(const RawKeyEvent& event);
    void removeShortcut(QKeyCombination key);

    // The policy of the node's nearest traversal group; for a scope, the group directly inside
    // it; the standard directional policy where there is no group.
    std::shared_ptr<TraversalPolicy> policyFor(const FocusNode* node) const;
    void setTraversalGroup(QWidget* groupRoot, std::shared_ptr<TraversalPolicy> policy);
    std::shared_ptr<TraversalPolicy> traversalGroupOf(const QWidget* groupRoot) const;
    StandardDirectionalPolicy& standardPolicy() const;

    // The page's first content item (its first card, tile, field or row), which the first arrow
    // key focuses while nothing in the page's scope has the focus, whatever its direction. entry
    // may return nullptr while the page has nothing built yet; the standard fallback then runs.
    // The entry ends with its region.
    void setEntryFocus(QWidget* region, std::function<FocusNode*()> entry);
    // The entry of a region that lies in scope (and in no scope nested inside it), or nullptr.
    FocusNode* entryFocus(const FocusScopeNode* scope) const;

    // Delivers the pending focus-change notifications now (they are otherwise delivered after
    // the current event, and at the latest before the next key is handled).
    void flushNotifications();

  signals:
    // Delivered with the notifications, after the event that moved the focus.
    void primaryFocusChanged(ui::FocusNode* primary);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class FocusNode;
    friend class FocusScopeNode;
    friend class FocusAttachment;
    FocusManager();
    ~FocusManager() override;

    struct RouteScope {
        QPointer<kit::Route> route;
        QPointer<kit::Navigator> navigator;
        QPointer<FocusScopeNode> scope;
        std::unique_ptr<FocusAttachment> attachment;
    };

    // Tree bookkeeping, used by nodes and attachments.
    void attach(QWidget* host, FocusNode* node);
    void detach(QWidget* host, FocusNode* node);
    void nodeDestroyed(FocusNode* node);
    void requestFocus(FocusNode* node);
    bool isInFocusPath(const FocusNode* node) const;
    // Inside a route that another route of its stack covers.
    bool isCovered(const FocusNode* node) const;

    // restoring: the focus is given back as the route above closes (see focusChanged).
    void setPrimary(FocusNode* node, bool restoring = false);
    // A scope's restore: its focused child (through nested scopes), or the scope itself.
    void restore(FocusScopeNode* scope);
    std::vector<FocusNode*> focusPath(FocusNode* node) const;
    void queueNotification(FocusNode* node, bool restoring = false);
    void scheduleFlush();
    void scheduleValidation();
    // Detached nodes leave the histories; a detached primary hands the focus to its scope.
    void validate();

    void onRoutePushed(kit::Route* route);
    void onRouteGone(kit::Route* route);
    void onRouteUncovered(kit::Route* route);
    void forgetNavigator(kit::Navigator* navigator);
    kit::Navigator* backNavigator() const;
    void moveInTreeOrder(bool forward);

    QPointer<QWidget> root_;
    QPointer<kit::Navigator> navigator_;
    std::vector<QPointer<kit::Navigator>> navigators_;
    std::vector<RouteScope> routes_;
    QPointer<FocusNode> primary_;
    std::vector<QPointer<FocusScopeNode>> primaryScopes_;  // innermost first, for the fallback
    std::vector<QPointer<FocusNode>> path_;  // the nodes that have the focus, primary first
    QHash<const QWidget*, FocusNode*> hostNodes_;
    QSet<const QWidget*> watchedHosts_;
    QHash<const QWidget*, std::shared_ptr<TraversalPolicy>> groups_;
    QHash<int, Intent> shortcuts_;  // by QKeyCombination::toCombined()
    std::vector<QPointer<FocusNode>> pending_;
    std::vector<QPointer<FocusScopeNode>> scopes_;
    std::unique_ptr<StandardDirectionalPolicy> standard_;
    std::shared_ptr<TraversalPolicy> standardShared_;
    bool flushQueued_ = false;
    bool validationQueued_ = false;
    bool flushing_ = false;
    QPointer<FocusNode> reportedPrimary_;
    struct ListenerEntry {
        QPointer<QWidget> region;
        KeyListener listener;
    };
    std::vector<ListenerEntry> keyListeners_;
    struct EntryFocus {
        QPointer<QWidget> region;
        std::function<FocusNode*()> entry;
    };
    std::vector<EntryFocus> entries_;
    bool regionHoldsFocus(const QWidget* region) const;
};

// Gives the subtree of groupRoot its own traversal policy (a new instance per build replaces the
// previous one). Directional keys of nodes inside the group go to policy->inDirection.
void setTraversalGroup(QWidget* groupRoot, std::shared_ptr<TraversalPolicy> policy);

// See FocusManager::setEntryFocus.
void setEntryFocus(QWidget* region, std::function<FocusNode*()> entry);

}  // namespace ui
