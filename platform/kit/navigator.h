#pragma once
// Named routes on one stack of pages and dialogs.
//
// Names carry their parameters as a URL query ("/video-detail?id=5&tag=5"). A push of a bare name
// equal to the current route's name does nothing. The page is found by the cumulative paths of the
// name ("/", "/a", "/a/b" ...): the last one in the table decides. The parameters of the newest
// navigation are the current parameters; pages that need them later keep their own copy.
//
// back() pops the top route unguarded and does nothing on the root. requestBack() (the Back keys)
// asks the top route's guard first, and on the root, when the guard allows it, closes the window.
//
// The kit knows nothing of focus: the focus layer follows the route signals, each of which carries
// the route with its host widget.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

using Params = QList<QPair<QString, QString>>;

class Route;

struct RouteDef {
    QString name;
    std::function<QWidget*()> builder;
    // Runs when the route is built, before the page: lazy registrations owned by the route.
    std::function<void()> binding;
};

struct DialogOptions {
    QColor barrierColor = QColor(0, 0, 0, 0x8A);
    bool dismissible = true;  // a tap outside the content closes the dialog
    Qt::Alignment alignment = Qt::AlignCenter;
    QString name;  // for the observers' diagnostics
};

class Route : public QObject {
    Q_OBJECT
  public:
    QString name() const { return name_; }
    QString bareName() const;
    const Params& parameters() const { return params_; }
    QString parameter(const QString& key) const;
    QVariant arguments() const { return arguments_; }
    bool isDialog() const { return dialog_; }
    // The widget that holds the route's page or the dialog's barrier and content.
    QWidget* host() const { return host_; }
    // The page (or dialog content) widget.
    QWidget* content() const { return content_; }
    bool isActive() const { return active_; }

    // The guard of a back request: resolves true to let the route go.
    void setBackGuard(std::function<QCoro::Task<bool>()> guard) { guard_ = std::move(guard); }
    bool hasBackGuard() const { return bool(guard_); }

  signals:
    // Emitted once when the route leaves the stack (popped or removed), with the pop result.
    void finished(const QVariant& result);

  private:
    friend class Navigator;
    explicit Route(QObject* parent) : QObject(parent) {}
    QString name_;
    Params params_;
    QVariant arguments_;
    bool dialog_ = false;
    bool active_ = true;
    DialogOptions dialogOptions_;
    QPointer<QWidget> host_;
    QPointer<QWidget> content_;
    std::function<QCoro::Task<bool>()> guard_;
};

class NavigatorObserver {
  public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(Route* route, Route* previousRoute) = 0;
    virtual void didPop(Route* route, Route* previousRoute) = 0;
    virtual void didRemove(Route* route, Route* previousRoute) = 0;
};

class Navigator : public QObject {
    Q_OBJECT
  public:
    // The application's navigator. Nested navigators may be made with new.
    static Navigator& instance();
    explicit Navigator(QObject* parent = nullptr);
    ~Navigator() override;

    void setRoutes(std::vector<RouteDef> routes);
    // The widget the routes' hosts live in (they fill it).
    void setHost(QWidget* host);
    QWidget* hostWidget() const { return host_; }
    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

    // Builds the initial route.
    Route* start(const QString& initialRoute);

    // nullptr when nothing was pushed (the bare-name rule, or an unknown name).
    Route* push(const QString& name, const Params& params = {}, const QVariant& arguments = {});
    // Completes when the pushed route is popped or removed (at once when nothing was pushed).
    QCoro::Task<QVariant> pushAndWait(QString name, Params params = {}, QVariant arguments = {});
    // Removes every route and pushes name: the old routes are reported removed, the new pushed.
    Route* clearAndPush(const QString& name, const Params& params = {});

    // Shows content (the navigator takes ownership) as a dialog route above the top route.
    Route* showDialog(QWidget* content, const DialogOptions& options = {});
    QCoro::Task<QVariant> showDialogAndWait(QWidget* content, DialogOptions options = {});

    // Unguarded pop of the top route; nothing on the root.
    void back(const QVariant& result = {});
    // The Back keys: asks the top route's guard; on the root, closes the window when allowed.
    QCoro::Task<> requestBack();
    void removeRoute(Route* route);

    Route* current() const;
    const QList<Route*>& stack() const { return stack_; }
    // The parameters and arguments of the newest navigation.
    const Params& parameters() const { return currentParams_; }
    QString parameter(const QString& key) const;
    QVariant arguments() const { return currentArguments_; }

    // Splits a name into its bare path and query parameters.
    static QString bareNameOf(const QString& name);
    static Params queryOf(const QString& name);
    static QString nameWithParams(const QString& bare, const Params& params);
    // The table entry that a name resolves to, or -1.
    int resolve(const QString& name) const;

  signals:
    void routePushed(kit::Route* route);
    void routePopped(kit::Route* route);
    void routeRemoved(kit::Route* route);
    void routeCovered(kit::Route* route);
    void routeUncovered(kit::Route* route);
    // The root route let a back request close the window.
    void closeRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Route* build(const QString& name, const Params& params, const QVariant& arguments,
                 int tableIndex);
    void place(Route* route);
    void attach(Route* route, Route* previous);
    void finish(Route* route, const QVariant& result, bool popped);
    void layoutHosts();

    std::vector<RouteDef> routes_;
    QPointer<QWidget> host_;
    QList<Route*> stack_;
    QList<NavigatorObserver*> observers_;
    Params currentParams_;
    QVariant currentArguments_;
    bool backInProgress_ = false;
};

}  // namespace kit
