#pragma once
// Focus nodes live apart from the views that show them.
//
// A node is owned by a controller or a view state (its QObject parent, or a smart pointer), so a
// rebuilt view gets the same node back and keeps the focus. A view carries a node through a
// FocusAttachment member: while that view is built and visible in its window the node is part of
// the focus tree; a node that no view carries is not a candidate and a focus request on it does
// nothing. One node can move between views; the newest visible carrier is its host.
//
// Focus state changes at once (the next key starts from the new focus); focusChanged is delivered
// after the current event, coalesced to the net change of each node, and says whether a gain
// only gave the focus back as a route above closed.

#include "ui/focus/focus_types.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <vector>

namespace ui {

class FocusScopeNode;
class FocusManager;

// Implemented by views that draw themselves scaled (cards at 0.97 at rest): the node's rectangle
// is the laid-out box scaled about its centre by this factor.
class ScaledFocusHost {
  public:
    virtual ~ScaledFocusHost() = default;
    virtual double focusPaintScale() const = 0;
};

class FocusNode : public QObject {
    Q_OBJECT
  public:
    explicit FocusNode(QObject* parent = nullptr);
    explicit FocusNode(const QString& debugLabel, QObject* parent = nullptr);
    ~FocusNode() override;

    QString debugLabel() const { return label_; }
    void setDebugLabel(const QString& label) { label_ = label; }

    bool canRequestFocus() const { return canRequestFocus_; }
    void setCanRequestFocus(bool can);
    bool skipTraversal() const { return skipTraversal_; }
    void setSkipTraversal(bool skip) { skipTraversal_ = skip; }
    // Reached from the page's content only (a page's back button): the first arrow key of a
    // page with nothing focused lands here only when the page has nothing else to focus, so
    // that Down then OK never leaves a page the viewer just opened.
    bool reachedFromContent() const { return reachedFromContent_; }
    void setReachedFromContent(bool reached) { reachedFromContent_ = reached; }

    // This node has the primary focus, or (for a node whose view holds other nodes, and for a
    // scope) a node below it has.
    bool hasFocus() const;
    bool hasPrimaryFocus() const;
    // Takes the focus when the node is attached and can take it; does nothing otherwise.
    void requestFocus();

    // The host's rectangle in logical pixels of its window, scaled by the host's paint scale.
    QRectF rect() const;
    // The view that carries the node (the newest visible one), or nullptr.
    QWidget* host() const;
    // Carried by a view that is shown in its window (the window itself may still be hidden).
    bool isAttached() const;
    FocusScopeNode* enclosingScope() const;
    virtual bool isScope() const { return false; }

    // Runs onActivate when the node can take the focus. Keys activate the focused node; a click
    // activates the node clicked (see activateByClick).
    bool activate();
    std::function<void()> onActivate;

  signals:
    // restored: a gain that only gives the focus back as the route above closes (no new request
    // in the same delivery); listeners that load on a gain ignore it. Connections that take
    // hasFocus alone keep working.
    void focusChanged(bool hasFocus, bool restored = false);

  private:
    friend class FocusManager;
    friend class FocusAttachment;
    QString label_;
    bool canRequestFocus_ = true;
    bool skipTraversal_ = false;
    bool reachedFromContent_ = false;
    bool reportedFocus_ = false;  // the state listeners last heard of
    bool notifyQueued_ = false;
    // The gains queued since the last delivery: by a restore, by anything else.
    bool restoredGain_ = false;
    bool requestedGain_ = false;
    std::vector<QPointer<QWidget>> hosts_;  // attachments, oldest first
};

// A node that keeps a focus history of the nodes below it. Route scopes are made by the focus
// manager; a view may put part of its tree in a scope of its own by attaching one.
class FocusScopeNode : public FocusNode {
    Q_OBJECT
  public:
    explicit FocusScopeNode(QObject* parent = nullptr);
    explicit FocusScopeNode(const QString& debugLabel, QObject* parent = nullptr);
    ~FocusScopeNode() override;

    bool isScope() const override { return true; }
    // The newest history entry that is still attached (a node or a nested scope), or nullptr.
    FocusNode* focusedChild() const;
    // Every attached node below the scope that can take the focus and takes part in traversal,
    // in tree order; nested scopes contribute their own descendants. Hidden subtrees are
    // skipped. None when the scope itself cannot take the focus.
    QList<FocusNode*> traversalDescendants() const;
    // The history, oldest first (entries may have been detached since).
    QList<FocusNode*> history() const;

  private:
    friend class FocusManager;
    void recordFocus(FocusNode* node);
    void forget(FocusNode* node);
    void pruneDetached();
    std::vector<QPointer<FocusNode>> history_;
};

// The RAII link between a view and the node it shows: a member of the view (or owned by it).
class FocusAttachment {
  public:
    FocusAttachment() = default;
    FocusAttachment(QWidget* host, FocusNode* node);
    ~FocusAttachment();
    FocusAttachment(const FocusAttachment&) = delete;
    FocusAttachment& operator=(const FocusAttachment&) = delete;
    FocusAttachment(FocusAttachment&& other) noexcept;
    FocusAttachment& operator=(FocusAttachment&& other) noexcept;

    // Detaches from the current node, if any, and attaches node (nullptr: detached).
    void reset(QWidget* host = nullptr, FocusNode* node = nullptr);
    FocusNode* node() const { return node_; }
    QWidget* host() const { return host_; }

  private:
    QWidget* rawHost_ = nullptr;  // the map key, also after the host is gone
    QPointer<QWidget> host_;
    QPointer<FocusNode> node_;
};

// The node that the widget itself carries, or nullptr.
FocusNode* nodeOfWidget(const QWidget* widget);
// Whether widget and every ancestor up to (not including) its window are shown.
bool isShownInWindow(const QWidget* widget);
// A click's activation: runs the node's action when it is attached and can take the focus,
// without moving the focus.
bool activateByClick(FocusNode* node);

}  // namespace ui
