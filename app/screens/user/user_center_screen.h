#pragma once
// The user centre (route "/user-center"): the account panel on the right, the VIP, history and
// favourites buttons with the VIP banner on the left, and the row of items (help, clear cache on
// Android, language, update) packed to the right, items running right to left.
//
// The page keeps its views and rebuilds their look from the controller; the nodes the
// controller does not keep (history, favourites, banner, logout, back) are the page's members,
// so a rebuild keeps the focus where it was.

#include "screens/user/user_center_screen_controller.h"

#include "ui/network_image.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

class PaintedButton;
class PageBackButton;

class UserCenterScreen : public QWidget {
    Q_OBJECT
  public:
    explicit UserCenterScreen(QWidget* parent = nullptr);
    ~UserCenterScreen() override;

    std::shared_ptr<UserCenterScreenController> c;

    // The page's parts (tests).
    PaintedButton* vipButton() const { return vip_; }
    PaintedButton* historyButton() const { return history_; }
    PaintedButton* collectButton() const { return collect_; }
    PaintedButton* banner() const { return banner_; }
    PaintedButton* loginButton() const { return login_; }
    PaintedButton* logoutButton() const { return logout_; }
    PageBackButton* backButton() const { return back_; }
    const std::vector<PaintedButton*>& items() const { return items_; }
    // The banner's text as shown.
    QString bannerText() const;
    QString pillText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void getScreenMainView();
    PaintedButton* buildItem(const QString& label, char32_t icon, std::function<void()> action);
    QString getSubtitle(char32_t icon) const;
    void getRightPanel(QPainter& p);
    const QImage& getAvatorImage();
    void layoutViews();

    QObject* nodes_ = nullptr;
    PageBackButton* back_ = nullptr;
    PaintedButton* vip_ = nullptr;
    PaintedButton* history_ = nullptr;
    PaintedButton* collect_ = nullptr;
    PaintedButton* banner_ = nullptr;
    PaintedButton* login_ = nullptr;
    PaintedButton* logout_ = nullptr;
    std::vector<PaintedButton*> items_;
    std::vector<char32_t> itemIcons_;
    ui::NetworkImage avatarImage_;
    QString loadedAvatar_;
    QImage defaultAvatar_;
    QImage vipYellow_;
};
