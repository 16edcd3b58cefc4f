#pragma once
// The one navigator observer of the application: keeps the list of routes on the stack so the
// navigation helpers can remove an older instance of a route before they push a new one.

#include "kit/navigator.h"

#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcNavigation)

class MyNavigatorObserver : public kit::NavigatorObserver {
  public:
    explicit MyNavigatorObserver(kit::Navigator* navigator = nullptr);

    void didPush(kit::Route* route, kit::Route* previousRoute) override;
    void didPop(kit::Route* route, kit::Route* previousRoute) override;
    void didRemove(kit::Route* route, kit::Route* previousRoute) override;

    // Removes the newest route below the top whose name contains name; at most one.
    void removeByName(const QString& name);

    const QList<QPointer<kit::Route>>& routes() const { return routes_; }
    void setNavigator(kit::Navigator* navigator) { navigator_ = navigator; }

  private:
    kit::Navigator* navigator_;
    QList<QPointer<kit::Route>> routes_;
};

// The global instance, made at first use.
std::shared_ptr<MyNavigatorObserver> navicateObserver();
