#pragma once
// The alert panel that the success, waiting and number-keyboard dialogs share with the error
// notice: a modal panel centred in the window over black at 54 %, in the dialog's colour with
// corners rounded by 20; an empty title line (8 unscaled pixels of padding around a line in the
// default dialog-title size, or nothing at all when the dialog has no title band); the content
// box with 8 pixels of padding; then 16 pixels of gap above an empty button row. A tap on the
// backdrop closes the panel.
//
// Subclasses paint their content into contentBox() and place their child views there; the panel
// sizes itself from the content box and follows the window's size.

#include "kit/navigator.h"

#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

// The timed close of the error and success notices: `ms` from now, the notice's own route goes
// if it is still open, and nothing else does. The viewer may have closed the notice already, and
// a blind back would then close the page beneath.
void closeNoticeAfter(QPointer<kit::Route> notice, qint64 ms);
// For a page that leaves with its success notice's time (the login page after a login, the VIP
// page once paid): `ms` from now the topmost route named `page`, when one is still open, leaves
// with whatever it opened above it. One that the viewer has left already takes nothing with it.
void leavePageAfter(const QString& page, qint64 ms);

class AlertPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kTitlePadding = 8;
    static constexpr int kContentPadding = 8;
    static constexpr int kActionsGap = 16;
    static constexpr int kTitlePixelSize = 20;  // the toolkit's default size of a dialog title

    QSize sizeHint() const override;
    // The content box in the panel's coordinates.
    QRectF contentBox() const;
    QColor colour() const { return colour_; }

    // Pushes the panel as a dialog route: black at 54 % behind it, closed by a tap outside.
    static kit::Route* show(AlertPanel* panel, const QString& name);

  protected:
    // designBox: the content box in design units (scaled by the window's width).
    AlertPanel(QColor colour, QSizeF designBox, bool titleBand, QWidget* parent = nullptr);

    virtual void paintContent(QPainter& painter, const QRectF& box) = 0;
    // Places the child views into the content box (after every change of size).
    virtual void layoutContent(const QRectF& box) { Q_UNUSED(box); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int titleBandHeight() const;
    void followWindow();

    QColor colour_;
    QSizeF designBox_;
    bool titleBand_;
};
