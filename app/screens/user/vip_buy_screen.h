#pragma once
// The VIP purchase page ("/vip-center"): the payment column (heading, the order's QR code, the
// chosen plan's title and price) beside the plans column (a card per plan, then the benefits).

#include "screens/user/vip_buy_screen_controller.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

namespace ui {
class FocusNode;
class FocusableWidget;
class QrView;
}  // namespace ui

class VipBuyScreen : public QWidget {
    Q_OBJECT
  public:
    explicit VipBuyScreen(QWidget* parent = nullptr);
    ~VipBuyScreen() override;

    std::shared_ptr<VipBuyScreenController> controller() const { return controller_; }
    ui::QrView* qrView() const { return qr_; }
    const std::vector<ui::FocusableWidget*>& planCards() const { return cards_; }
    // The texts under the code, as shown.
    QString chosenText() const;
    QString priceText() const;

    // A plan card (price block over the crossed-out former price, then the title block).
    ui::FocusableWidget* buildListItem(int index);
    // The former-price line of a plan, by its look.
    static QString buildOldColumn(const VipPlanItem& plan);
    // The benefit tiles under the plans, in their order, and what they read.
    std::vector<QRectF> benefitTiles() const;
    static QStringList benefitTexts();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void getScreenMainView();
    void sync();
    void layoutChildren();
    QRectF paymentColumn() const;
    QRectF plansColumn() const;

    std::shared_ptr<VipBuyScreenController> controller_;
    QWidget* back_ = nullptr;
    ui::QrView* qr_ = nullptr;
    QWidget* plans_ = nullptr;
    std::vector<ui::FocusableWidget*> cards_;
    std::vector<ui::FocusNode*> nodes_;
};
