#pragma once
// The bar at the top of the home page (row 1 of its list): the logo, the watch-history and
// search buttons, the VIP and user buttons, the network icon and a clock. It shows the logged-in
// user's nickname and avatar and refreshes them on every login event. Its state is its own: a
// bar made again (the row came back into the list's built range) subscribes, fetches the name,
// starts its clock and makes its focus nodes anew.

#include "events/event_bus.h"

#include "ui/focus/focus_node.h"
#include "ui/network_image.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

namespace kit {
class Timer;
}
class MyMaterialButton;

// The bar's state: the user's name and avatar, which button has the focus, the network kind and
// the clock, with the subscription and the timer that keep them current. The bar makes it with
// itself and rebuilds from it; disposing of it ends the subscription and the timer.
class HomeAppBarState : public QObject {
    Q_OBJECT
  public:
    static constexpr int kClockMs = 10'000;

    explicit HomeAppBarState(QObject* parent = nullptr);
    ~HomeAppBarState() override;

    // The button keys: "lishi" history, "search", "vip", "wode" the user.
    static const QStringList& buttonKeys();

    QString userNickName;
    std::optional<QString> userAvatar;
    QMap<QString, bool> buttonFocused;
    QMap<QString, ui::FocusNode*> buttonFocusNodes;
    QString netState = QStringLiteral("wifi");
    QString clockText;
    kit::Timer* clockTimer = nullptr;
    EventSubscription loginSubscription;

    // Subscribes to the login events, fetches the user name, starts the clock and reads it.
    void initState();
    void dispose();
    QCoro::Task<> updateUserName();
    void updateTime();
    // The user button's label: the nickname and a space, or the translation of "mine".
    QString getUserName() const;
    ui::FocusNode* getFocusNode(const QString& key);
    // 80 + the label's width at size 25 (one line, right to left, at most 1500); design units.
    static double getWidth(const QString& label);
    static char32_t getNetIcon(const QString& state);

  signals:
    // The name or the avatar changed: the bar lays itself out again.
    void userChanged();
    void buttonFocusChanged(const QString& key);
    // The clock's text changed (its minute, not each reading).
    void timeChanged();
};

class HomeAppBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kHeight = 110;

    explicit HomeAppBar(QWidget* parent = nullptr);

    // Where the buttons start, from the bar's top.
    static double buttonsTop();

    HomeAppBarState* state() const { return state_; }
    MyMaterialButton* button(const QString& key) const { return buttons_.value(key); }
    // Lays the row out again (the user label's width follows the name).
    void relayout();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // One button: a box of the given width centring a material button on the key's node, with
    // the key's icon (or the avatar) and label; pressing it opens the button's route.
    void _buildContainer(const QString& key);
    void showUser();
    QRectF logoRect() const;
    QRectF statusRect() const;

    HomeAppBarState* state_;
    QMap<QString, MyMaterialButton*> buttons_;
    QPixmap logo_;
    ui::NetworkImage avatar_;
    std::optional<QString> shownAvatar_;
};
