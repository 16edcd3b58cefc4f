/*
 * Tracks the routes on the navigator's stack, appending on push and dropping on pop or remove, so
 * the list runs from oldest to newest. removeByName relies on that order.
 */
#include "navigator_observer.h"

// Debug messages stay off until logging rules enable them.
Q_LOGGING_CATEGORY(lcNavigation, "velmor.navigation", QtWarningMsg)

MyNavigatorObserver::MyNavigatorObserver(kit::Navigator* navigator)
    : navigator_(navigator ? navigator : &kit::Navigator::instance()) {}

void MyNavigatorObserver::didPush(kit::Route* route, kit::Route*) {
    routes_.append(route);
    qCDebug(lcNavigation).noquote() << "did push " + route->name();
}

void MyNavigatorObserver::didPop(kit::Route* route, kit::Route*) {
    routes_.removeAll(route);
    qCDebug(lcNavigation).noquote() << "did pop " + route->name();
}

void MyNavigatorObserver::didRemove(kit::Route* route, kit::Route*) {
    qCDebug(lcNavigation).noquote() << "did remove " + route->name();
    routes_.removeAll(route);
}

void MyNavigatorObserver::removeByName(const QString& name) {
    if (routes_.size() <= 1) return;
    kit::Route* match = nullptr;
    // The last entry is the top route and is left out; later matches overwrite earlier ones. With
    // home, detail, search, detail and the name "detail", the route at index 1 is removed.
    for (int i = 0; i < routes_.size() - 1; ++i) {
        kit::Route* r = routes_[i];
        if (r && !r->name().isEmpty() && r->name().contains(name)) match = r;
    }
    // Removal waits until the loop has ended because didRemove edits routes_.
    if (match) navigator_->removeRoute(match);
}

std::shared_ptr<MyNavigatorObserver> navicateObserver() {
    static auto instance = std::make_shared<MyNavigatorObserver>();
    return instance;
}
