#pragma once
// The painted controls of the detail page: a button face with its own rest and focus colours
// that grows while focused, a poster, and plain-text drawing in a given colour.

#include "views/my_ink_well.h"
#include "views/view_style.h"

#include "ui/network_image.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <functional>
#include <optional>

namespace detail {

using views::kGold;
using views::kPurple;
inline constexpr QRgb kGrey = views::kRestGrey;
inline constexpr QRgb kRed = 0xFFE5262B;
using views::kTextGrey;

// One line of plain text in colour, cut with an ellipsis; in the text's own direction (the
// service's titles, names, times) unless told (Qt::RightToLeft for the page's own labels).
void drawText(QPainter& p, const QRectF& box, const QString& text, double designSize,
              const QColor& colour, Qt::Alignment align,
              Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

class FaceButton : public MyInkWell {
    Q_OBJECT
  public:
    struct Look {
        QRgb rest = views::kRestFill;
        QRgb focus = kGold;
        QRgb pressed = views::kGoldPressed;
        double radius = 10;       // design units
        double focusScale = 1.0;  // drawn this much larger while focused
    };
    using Content = std::function<void(QPainter& p, const QRectF& box, bool focused)>;

    FaceButton(ui::FocusNode* node, Look look, Content content, std::function<void()> onPress,
               QWidget* parent = nullptr);

    // Places the button in its layout box. A button that grows under the focus then takes the
    // grown box while focused and stands over its neighbours, so its drawing is not cut to the
    // box; the layout around it does not move.
    void setBox(const QRect& box);
    QRect box() const { return box_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void onFocusChanged(bool focused) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool grows() const { return look_.focusScale != 1.0 && box_.isValid(); }
    void applyBox();

    Look look_;
    Content content_;
    bool held_ = false;
    QRect box_;
};

// A poster (or an avatar) from the service, stretched to fill its box, drawn only for an address
// that begins with "http".
class Picture : public QWidget {
    Q_OBJECT
  public:
    Picture(const std::optional<QString>& url, bool circle, QWidget* parent = nullptr,
            bool diskCache = true);
    // Shown when there is no picture to load (the default avatar).
    void setFallback(QImage image) { fallback_ = std::move(image); }
    bool hasPicture() const { return image_.hasImage(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::optional<QString> url_;
    bool circle_;
    bool diskCache_;
    ui::NetworkImage image_;
    QImage fallback_;
    int loadedWidth_ = 0;
};

}  // namespace detail
