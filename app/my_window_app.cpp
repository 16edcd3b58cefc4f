#include "my_window_app.h"

#include "plugins/app_side/window_frame.h"
#include "ui/screen_scale.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QRegion>
#include <QtMath>

namespace {

// Two layers: the application filling the frame, and the title strip over its top edge. A
// layout (not a resize handler) so that the first frame, rendered while the window is still
// hidden, already finds every child in place.
class FrameLayout : public QLayout {
  public:
    FrameLayout(QWidget* parent, QWidget* child, QWidget* strip) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        addWidget(child);
        addWidget(strip);
    }
    ~FrameLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    QSize sizeHint() const override { return QSize(1280, 720); }
    QSize minimumSize() const override { return QSize(0, 0); }

    void setGeometry(const QRect& rect) override {
        // The frame's size is the window's, and every scaled length of the pages follows it:
        // the scale changes before the pages take the new size, so they keep what they show.
        ui::Screen::setWindowSize(rect.size());
        QLayout::setGeometry(rect);
        if (items_.size() < 2) return;
        items_[0]->setGeometry(rect);
        // The strip asks for twice the window's physical width and is held to the window's width,
        // so it spans the window whatever the pixel ratio.
        const qreal ratio = parentWidget() ? parentWidget()->devicePixelRatioF() : 1.0;
        const int width = qMin(qCeil(2.0 * rect.width() * ratio), rect.width());
        const QRect strip(rect.topLeft(), QSize(width, MyWindowApp::kTitleStripHeight));
        items_[1]->setGeometry(strip);
        if (QWidget* w = items_[1]->widget()) {
            // Only the title bar's contents take the pointer; the padding before the text and the
            // strip below the bar let clicks through to the application.
            const int bar = qRound(window_frame::titleBarHeight());
            w->setMask(QRegion(MyWindowApp::kTitleLeftPadding, 0,
                               qMax(0, width - MyWindowApp::kTitleLeftPadding), bar));
        }
    }

  private:
    QList<QLayoutItem*> items_;
};

}  // namespace

MyWindowApp::MyWindowApp(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("MyWindowApp"));
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight);
    if (!child_) child_ = new QWidget;
    child_->setParent(this);

    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("titleStrip"));
    strip_->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(strip_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new window_frame::TitleBarBox(strip_);
    column->addWidget(bar);
    column->addStretch(1);

    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(kTitleLeftPadding);

    title_ = new QLabel(QStringLiteral("Velmor"), bar);
    title_->setTextFormat(Qt::PlainText);
    title_->setFocusPolicy(Qt::NoFocus);
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(kTitleFontSize);
    title_->setFont(font);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kTitleColor));
    title_->setPalette(palette);
    row->addWidget(title_, 0, Qt::AlignVCenter);

    row->addWidget(new window_frame::MoveWindow(bar), 1);
    row->addWidget(new window_frame::MinimizeWindowButton(bar));
    row->addWidget(new window_frame::MaximizeWindowButton(bar));
    row->addWidget(new window_frame::CloseWindowButton(bar));

    new FrameLayout(this, child_, strip_);
    strip_->raise();
}

bool MyWindowApp::event(QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && keyHandler_ &&
        keyHandler_(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::event(event);
}
