#pragma once
// The top of the inner list pages (stars, albums): the page title centred at the top and the
// page back button over the top-left corner, below the window's title strip. The page's content
// starts kGap below the title.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;
class PageBackButton;

class PageHeader : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kHeight = 100;  // design units
    static constexpr double kTitleSize = 40;
    static constexpr double kGap = 40;  // between the header and the page's content

    // title: shown as given (callers pass it translated).
    explicit PageHeader(QString title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    PageBackButton* backButton() const { return back_; }
    // The header's own height (logical pixels): the title's, or down to the back button's foot
    // where the button reaches lower.
    int boxHeight() const;
    // Where the page's content starts (logical pixels).
    static double contentTop();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString title_;
    PageBackButton* back_;
};

namespace views {
// One line of plain text in a colour, cut with an ellipsis when it does not fit; in the text's
// own direction (the service's names and titles) unless direction says otherwise (Qt::RightToLeft
// for the program's own texts).
void drawText(QPainter& p, const QRectF& box, const QString& text, double designSize,
              const QColor& color, Qt::Alignment align,
              Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);
// Plain text wrapped within the box's width, in the text's own direction unless told; its height
// for a width.
void drawWrapped(QPainter& p, const QRectF& box, const QString& text, double designSize,
                 const QColor& color, Qt::Alignment align,
                 Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);
double wrappedHeight(const QString& text, double designSize, double width);
}  // namespace views
