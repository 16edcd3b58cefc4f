#pragma once
// The user centre's controller: the account as the service last reported it, the cache size,
// the application's version, the page's kept focus nodes, and the page's actions (logout,
// update check, cache clearing, help).
//
// Every user-information request carries a generation and only the newest one's reply counts:
// a reply to a request made before a login or a logout can neither clear the new login nor
// bring the old one back. The logout's delayed half and the cache clearing's delays run even
// after the page closed (they hold what they need by value) and touch the controller only while
// it lives.

#include "events/event_bus.h"
#include "views/my_focus_node.h"

#include "kit/guard.h"
#include "kit/lifecycle.h"
#include "kit/rx.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <memory>

class UserProvider;
namespace kit {
class Route;
}

class UserCenterScreenController : public kit::Controller {
    Q_OBJECT
  public:
    static constexpr int kLogoutDelayMs = 2000;
    static constexpr int kCacheCloseDelayMs = 2000;
    static constexpr int kCacheSizeDelayMs = 300;
    // The clear-cache item exists on Android only; tests turn it on.
    static inline bool androidBranches = false;

    // Looks up the UserProvider the page registers first; throws kit::NotRegistered without it.
    UserCenterScreenController();
    ~UserCenterScreenController() override;

    kit::Rx<bool> loggedIn{false};
    kit::Rx<bool> vipMember{false};
    kit::Rx<QString> cacheSize;
    kit::Rx<QString> nickname;
    kit::Rx<QString> avatar;
    kit::Rx<QString> userId;
    kit::Rx<QString> vipEndTime;
    kit::Rx<QString> version;
    EventSubscription loginSubscription;
    std::shared_ptr<UserProvider> userProvider;
    kit::Rx<bool> vipBannerFocused{false};
    QMap<QString, MyFocusNode*> focusNodes;  // owned by the controller

    void onInit() override;
    void onReady() override;
    void onClose() override;

    QCoro::Task<> getUserInfo();
    MyFocusNode* getButton4Focus(const QString& key);
    QCoro::Task<> initVersion();
    QCoro::Task<> getCacheSize();
    QCoro::Task<> updateApp();
    QCoro::Task<> clearCache();
    void goToHelp();
    // The logout button: waiting notice, logout request, local logout 2 s later.
    void logout();

    // The newest user-information generation (tests).
    quint64 generation() const { return requests_.current().value(); }

  private:
    // The second half of the logout; a static so it runs whether or not the page still lives.
    static void finishLogout(QPointer<UserCenterScreenController> controller,
                             QPointer<kit::Route> waiting);

    kit::Latest requests_;
};
