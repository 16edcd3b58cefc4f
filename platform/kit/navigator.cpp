/*
 * Keeps a stack of routes and shows each through its own widget laid over one shared host widget.
 * A page name is resolved against the route table, build() makes the route and its page, and
 * attach() puts it on the stack and tells observers and signal listeners; dialogs skip the table
 * and wrap a ready widget. Routes leave through back() or removeRoute(), which both end in
 * finish(), where the registry releases what the route owns and waiting coroutines get their
 * result. Routes and host must be set before the first page is started, since page hosts are
 * created as children of the host.
 */
#include "kit/navigator.h"

#include "kit/registry.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace kit {

namespace {

// A page route's host: opaque, so a covered page below costs nothing to paint.
class PageHost : public QWidget {
  public:
    explicit PageHost(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        setPalette(p);
        setFocusPolicy(Qt::NoFocus);
    }
    void setPage(QWidget* page) {
        page_ = page;
        // setParent() hides a widget, so show() has to come after it. The geometry is set here
        // because resizeEvent() only follows later changes of size.
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        if (page_) page_->setGeometry(rect());
    }

  private:
    QPointer<QWidget> page_;
};

// A dialog route's host: the barrier colour over the routes beneath, swallowing their mouse
// input; a press outside the content closes the dialog when it is dismissible.
class DialogHost : public QWidget {
  public:
    DialogHost(QWidget* parent, Navigator* navigator, Route* route, DialogOptions options)
        : QWidget(parent), navigator_(navigator), route_(route), options_(std::move(options)) {
        setFocusPolicy(Qt::NoFocus);
    }
    void setContent(QWidget* content) {
        content_ = content;
        content->setParent(this);
        content->show();
        placeContent();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), options_.barrierColor);
    }
    void resizeEvent(QResizeEvent*) override { placeContent(); }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (!options_.dismissible || !content_ || !route_) return;
        if (content_->geometry().contains(e->position().toPoint())) return;
        // Only the top route may close itself this way. back() deletes this host with
        // deleteLater(), so the handler can still return normally.
        if (navigator_->current() == route_) navigator_->back();
    }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

  private:
    // Content that expands in both directions fills the host. Other content keeps its size, or
    // takes its size hint when its width or height is zero, and is centred: 300 wide in a host of
    // 800 gives x = 250. An alignment flag then replaces the centred value on its own axis only,
    // so AlignBottom alone stays centred horizontally.
    void placeContent() {
        if (!content_) return;
        QSize s = content_->size();
        if (content_->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding &&
            content_->sizePolicy().verticalPolicy() == QSizePolicy::Expanding) {
            content_->setGeometry(rect());
            return;
        }
        const QSize hint = content_->sizeHint();
        if (s.isEmpty() && hint.isValid()) s = hint;
        int x = (width() - s.width()) / 2, y = (height() - s.height()) / 2;
        if (options_.alignment & Qt::AlignLeft) x = 0;
        if (options_.alignment & Qt::AlignRight) x = width() - s.width();
        if (options_.alignment & Qt::AlignTop) y = 0;
        if (options_.alignment & Qt::AlignBottom) y = height() - s.height();
        content_->setGeometry(QRect(QPoint(x, y), s));
    }

    Navigator* navigator_;
    QPointer<Route> route_;
    DialogOptions options_;
    QPointer<QWidget> content_;
};

}  // namespace

QString Route::bareName() const {
    return Navigator::bareNameOf(name_);
}

// The first match wins when a key is repeated. A missing key and a key without a value both give
// an empty string.
QString Route::parameter(const QString& key) const {
    for (const auto& [k, v] : params_) {
        if (k == key) return v;
    }
    return {};
}

Navigator& Navigator::instance() {
    // Created on first use and never deleted, so no destructor runs for it during static teardown
    // at exit.
    static Navigator* navigator = new Navigator;
    return *navigator;
}

Navigator::Navigator(QObject* parent) : QObject(parent) {}
Navigator::~Navigator() = default;

void Navigator::setRoutes(std::vector<RouteDef> routes) {
    routes_ = std::move(routes);
}

void Navigator::setHost(QWidget* host) {
    if (host_) host_->removeEventFilter(this);
    host_ = host;
    if (host_) host_->installEventFilter(this);
    layoutHosts();
}

void Navigator::addObserver(NavigatorObserver* observer) {
    observers_.append(observer);
}
void Navigator::removeObserver(NavigatorObserver* observer) {
    observers_.removeAll(observer);
}

QString Navigator::bareNameOf(const QString& name) {
    const int q = name.indexOf(QLatin1Char('?'));
    return q < 0 ? name : name.left(q);
}

// Splits first and decodes afterwards, so an encoded '&' or '=' inside a value survives. Order and
// repeated keys are kept: "/a?x=1&y" gives (x, "1") and (y, "").
Params Navigator::queryOf(const QString& name) {
    Params out;
    const int q = name.indexOf(QLatin1Char('?'));
    if (q < 0) return out;
    const QStringList pairs = name.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString k = eq < 0 ? pair : pair.left(eq);
        const QString v = eq < 0 ? QString() : pair.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(k.toUtf8()), QUrl::fromPercentEncoding(v.toUtf8())});
    }
    return out;
}

// The inverse of queryOf(). A name that already has a query is extended: "/a?x=1" with y = "b c"
// becomes "/a?x=1&y=b%20c".
QString Navigator::nameWithParams(const QString& bare, const Params& params) {
    if (params.isEmpty()) return bare;
    QString out = bare;
    out += bare.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    bool first = true;
    for (const auto& [k, v] : params) {
        if (!first) out += QLatin1Char('&');
        first = false;
        out += QString::fromUtf8(QUrl::toPercentEncoding(k)) + QLatin1Char('=') +
               QString::fromUtf8(QUrl::toPercentEncoding(v));
    }
    return out;
}

// Picks the deepest registered prefix of the path, with "/" as the fallback and -1 when not even
// that is registered. With "/" and "/a/b" in the table, "/a/b/c" gives "/a/b"; the unregistered
// "/a" does not stop the walk.
int Navigator::resolve(const QString& name) const {
    auto find = [this](const QString& path) {
        for (size_t i = 0; i < routes_.size(); ++i) {
            if (routes_[i].name == path) return int(i);
        }
        return -1;
    };
    int found = find(QStringLiteral("/"));
    QString path;
    const QStringList segments = bareNameOf(name).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        path += QLatin1Char('/') + segment;
        if (int i = find(path); i >= 0) found = i;
    }
    return found;
}

Route* Navigator::current() const {
    return stack_.isEmpty() ? nullptr : stack_.last();
}

QString Navigator::parameter(const QString& key) const {
    for (const auto& [k, v] : currentParams_) {
        if (k == key) return v;
    }
    return {};
}

// Makes the route and its page but leaves the stack alone; attach() does that. tableIndex must be
// a valid result of resolve(), as it is not checked here.
Route* Navigator::build(const QString& name, const Params& params, const QVariant& arguments,
                        int tableIndex) {
    auto* route = new Route(this);
    route->name_ = nameWithParams(name, params);
    // Parsed back from the full name, so a query written in the name and the separate params end
    // up in one list.
    route->params_ = queryOf(route->name_);
    route->arguments_ = arguments;
    // Set before the binding and the builder run, so that both can already read them through the
    // navigator.
    currentParams_ = route->params_;
    currentArguments_ = arguments;

    auto* host = new PageHost(host_);
    host->hide();
    route->host_ = host;
    // Covers both the binding and the builder; the owner is the same route that finish() later
    // releases.
    Registry::OwnerScope owner(route);
    const RouteDef& def = routes_[size_t(tableIndex)];
    if (def.binding) def.binding();
    QWidget* page = def.builder ? def.builder() : new QWidget;
    route->content_ = page;
    host->setPage(page);
    return route;
}

void Navigator::place(Route* route) {
    if (!route->host_) return;
    if (host_) route->host_->setGeometry(host_->rect());
    route->host_->show();
    route->host_->raise();
}

void Navigator::attach(Route* route, Route* previous) {
    // On the stack first, so observers and slots that ask for current() already get the new route.
    stack_.append(route);
    place(route);
    if (previous) emit routeCovered(previous);
    for (NavigatorObserver* o : observers_) o->didPush(route, previous);
    emit routePushed(route);
}

Route* Navigator::start(const QString& initialRoute) {
    const int index = resolve(initialRoute);
    if (index < 0) return nullptr;
    Route* route = build(initialRoute, {}, {}, index);
    attach(route, nullptr);
    return route;
}

Route* Navigator::push(const QString& name, const Params& params, const QVariant& arguments) {
    Route* previous = current();
    // The stored name includes its query: with "/a?x=1" on top, a push of "/a" still goes through.
    if (previous && previous->name_ == name) return nullptr;
    const int index = resolve(name);
    if (index < 0) return nullptr;
    Route* route = build(name, params, arguments, index);
    attach(route, previous);
    return route;
}

// The parameters are taken by value because the coroutine outlives the call that started it. A
// refused push gives an empty result at once.
QCoro::Task<QVariant> Navigator::pushAndWait(QString name, Params params, QVariant arguments) {
    QPointer<Route> route = push(name, params, arguments);
    if (!route) co_return QVariant();
    const QVariant result = co_await qCoro(route.data(), &Route::finished);
    co_return result;
}

Route* Navigator::clearAndPush(const QString& name, const Params& params) {
    const int index = resolve(name);
    if (index < 0) return nullptr;
    // A copy, because removeRoute() takes entries out of stack_ while the loop below runs.
    const QList<Route*> old = stack_;
    // The old routes' registrations may be replaced by the new route's from here on.
    for (Route* r : old) Registry::instance().markOwnerForRelease(r);
    Route* previous = current();
    Route* route = build(name, params, {}, index);
    attach(route, previous);
    // The new route is already on top, so the stack never runs empty and removing the old ones
    // emits no routeUncovered.
    for (int i = old.size() - 1; i >= 0; --i) removeRoute(old[i]);
    return route;
}

Route* Navigator::showDialog(QWidget* content, const DialogOptions& options) {
    Route* previous = current();
    auto* route = new Route(this);
    route->name_ = options.name;
    route->dialog_ = true;
    route->dialogOptions_ = options;
    auto* host = new DialogHost(host_, this, route, options);
    host->hide();
    route->host_ = host;
    route->content_ = content;
    host->setContent(content);
    attach(route, previous);
    return route;
}

QCoro::Task<QVariant> Navigator::showDialogAndWait(QWidget* content, DialogOptions options) {
    QPointer<Route> route = showDialog(content, options);
    const QVariant result = co_await qCoro(route.data(), &Route::finished);
    co_return result;
}

// Pops without asking the route's guard; requestBack() does that. The last route stays. The stack
// is changed before observers are told, and the route is finished before the one below is reported
// as uncovered.
void Navigator::back(const QVariant& result) {
    if (stack_.size() <= 1) return;
    Route* route = stack_.takeLast();
    Route* uncovered = current();
    for (NavigatorObserver* o : observers_) o->didPop(route, uncovered);
    emit routePopped(route);
    finish(route, result, true);
    if (uncovered) emit routeUncovered(uncovered);
}

// Takes out a route at any depth, even the last one, and ignores one that is not on the stack.
// Whoever awaits it gets an empty result.
void Navigator::removeRoute(Route* route) {
    const int i = stack_.indexOf(route);
    if (i < 0) return;
    const bool wasTop = i == stack_.size() - 1;
    stack_.removeAt(i);
    Route* previous = i > 0 ? stack_.value(i - 1) : nullptr;
    for (NavigatorObserver* o : observers_) o->didRemove(route, previous);
    emit routeRemoved(route);
    finish(route, {}, false);
    if (wasTop && current()) emit routeUncovered(current());
}

void Navigator::finish(Route* route, const QVariant& result, bool) {
    route->active_ = false;
    Registry::instance().markOwnerForRelease(route);
    Registry::instance().releaseOwner(route);
    if (route->host_) {
        route->host_->hide();
        // Later: the route may be leaving from inside one of its own widgets' handlers.
        route->host_->deleteLater();
    }
    emit route->finished(result);
    // Deferred like the host, so the route still exists while slots of finished() run.
    route->deleteLater();
}

QCoro::Task<> Navigator::requestBack() {
    if (backInProgress_) co_return;
    QPointer<Route> top = current();
    if (!top) co_return;
    // The guard may suspend for a long time; until it answers, further requests are dropped.
    backInProgress_ = true;
    bool allowed = true;
    if (top->guard_) {
        QPointer<Navigator> self = this;
        allowed = co_await top->guard_();
        // The navigator may be gone after the wait, so this check must precede any use of a
        // member.
        if (!self) co_return;
    }
    backInProgress_ = false;
    // The route may have been removed or covered while the guard was waiting; its answer then no
    // longer applies to what is on top.
    if (!allowed || !top || current() != top) co_return;
    if (stack_.size() > 1) {
        back();
        co_return;
    }
    emit closeRequested();
    if (host_ && host_->window()) host_->window()->close();
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    // The route hosts sit in no layout, so this is how they follow the host's size. The event
    // itself is passed on unfiltered.
    if (watched == host_ && event->type() == QEvent::Resize) layoutHosts();
    return QObject::eventFilter(watched, event);
}

void Navigator::layoutHosts() {
    if (!host_) return;
    // Covered routes are resized too, so they already fit when they are uncovered.
    for (Route* r : stack_) {
        if (r->host_) r->host_->setGeometry(host_->rect());
    }
}

}  // namespace kit
