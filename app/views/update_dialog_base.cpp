/*
 * Shows an update offer as a centred box with a heading, version, release text and buttons, or a
 * progress bar in place of the buttons while downloading. The texts and the postpone rule are read
 * from one entry of the data, chosen by index. Changes of focus, download state or progress are
 * stored first and then shown through rebuild, which schedules buildDialog; that places the
 * buttons and asks for a repaint. Measures are in design units, turned into pixels by ui::w and
 * counted from the corner box() gives.
 */
#include "views/update_dialog_base.h"

#include "views/asset_file.h"
#include "views/raised_button_look.h"
#include "views/text_block.h"
#include "views/view_style.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

const QColor kBoxFace = Qt::white;
const QColor kReleaseInk = QColor::fromRgba(0xFF4C4C4C);
const QColor kButtonFocused = QColor::fromRgba(0xFFFFC800);
const QColor kButtonFill = QColor::fromRgba(0xFFE3E3E3);
const QColor kButtonInk = QColor::fromRgba(0xFF7B7B7B);
const QColor kProgressTrack = QColor::fromRgba(0xFFE7E6E7);
const QColor kBar = QColor::fromRgba(0xFF8700F3);

constexpr double kBoxWidth = 783, kBoxHeight = 772;

// The release text fills the box's width, so its lines stand at the right; it comes from the
// service, in its own direction.
TextBlock::Style releaseStyle() {
    // Shared by paintEvent and releaseLines, so the reported lines match the painted ones as long
    // as both also use the same width. No ellipsis is asked for, so text past the line limit is
    // simply dropped.
    TextBlock::Style s;
    s.font = button_look::uiFont(35);
    s.direction = Qt::LayoutDirectionAuto;
    s.alignment = Qt::AlignRight;
    s.maxLines = UpdateDialogBase::kReleaseTextMaxLines;
    return s;
}

TextBlock::Style rtlCentred(double size, Qt::LayoutDirection direction = Qt::RightToLeft) {
    TextBlock::Style s;
    s.font = button_look::uiFont(size);
    s.direction = direction;
    s.alignment = Qt::AlignHCenter;
    return s;
}

// "later" and "update": a 300 x 100 pill, yellow with black text while focused.
class UpdateDialogButton : public ui::FocusableWidget {
  public:
    // No focus node is passed to the base class; the dialog attaches one afterwards with
    // setFocusNode. The focused callback is asked at each paint, so the button keeps no focus
    // state of its own.
    UpdateDialogButton(QString label, std::function<bool()> focused, QWidget* parent)
        : ui::FocusableWidget(nullptr, parent),
          label_(std::move(label)),
          focused_(std::move(focused)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool focused = focused_();
        // A radius of 50 is half the button's height of 100, which makes the ends round.
        button_look::paint(painter, QRectF(rect()), ui::w(50),
                           focused ? kButtonFocused : kButtonFill, false);
        painter.setFont(button_look::uiFont(37));
        painter.setPen(focused ? QColor(Qt::black) : kButtonInk);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, label_);
    }

  private:
    QString label_;
    std::function<bool()> focused_;
};

}  // namespace

UpdateDialogBase::UpdateDialogBase(AppUpdateEntity data, int entryIndex, QWidget* parent)
    : QWidget(parent),
      data_(std::move(data)),
      entryIndex_(entryIndex),
      scope_(new ui::FocusScopeNode(QStringLiteral("UpdateDialog"), this)) {
    setFocusPolicy(Qt::NoFocus);
    // The layer fills the window; the route's backdrop shows through it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TranslucentBackground);
    scopeAttachment_.reset(this, scope_);
    background_ = QImage(assets::assetFile(QStringLiteral("assets/images/update_bg.png")));

    QPointer<UpdateDialogBase> self = this;
    // Decided once, here. When the entry forbids postponing, laterButton_ stays null, and later
    // code must test it before use.
    if (canPostpone()) {
        laterButton_ = new UpdateDialogButton(
            kit::tr("كىيىنچە"), [this] { return laterFocused_; }, this);
        auto* later = new ui::FocusNode(QStringLiteral("later"), this);
        // Unguarded: the button closes the dialog whatever the back rule says.
        later->onActivate = [] { kit::Navigator::instance().back(); };
        // The flag is stored before the rebuild is asked for, because the button's colours are
        // read from it when it paints.
        connect(later, &ui::FocusNode::focusChanged, this, [this, later] {
            laterFocused_ = later->hasFocus();
            rebuild();
        });
        laterButton_->setFocusNode(later);
    }
    updateButton_ = new UpdateDialogButton(
        kit::tr("يېڭىلاش"), [this] { return updateFocused_; }, this);
    auto* update = new ui::FocusNode(QStringLiteral("update"), this);
    update->onActivate = [self] {
        if (self) self->startUpdate();
    };
    connect(update, &ui::FocusNode::focusChanged, this, [this, update] {
        updateFocused_ = update->hasFocus();
        rebuild();
    });
    updateButton_->setFocusNode(update);
    // The window's size is the scale: the box, its texts and the buttons follow it.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { buildDialog(); });
    // Gives the buttons a first placement; resizeEvent places them again once the dialog gets its
    // real size.
    buildDialog();
}

UpdateDialogBase::~UpdateDialogBase() = default;

// Null for an index outside the list, which covers an empty list as well. The pointer leads into
// data_, so it must not be kept beyond the dialog or a change of that data.
const AppUpdateData* UpdateDialogBase::entry() const {
    if (entryIndex_ < 0 || entryIndex_ >= int(data_.data.size())) return nullptr;
    return &data_.data[size_t(entryIndex_)];
}

QString UpdateDialogBase::versionText() const {
    const AppUpdateData* e = entry();
    return e ? e->vCode.value_or(QString()) : QString();
}

QString UpdateDialogBase::releaseText() const {
    const AppUpdateData* e = entry();
    return e ? e->title.value_or(QString()) : QString();
}

// Taken from the entry's first parameter; empty when there is no entry, no parameter or no value.
QString UpdateDialogBase::downloadAddress() const {
    const AppUpdateData* e = entry();
    if (!e || e->param.empty()) return {};
    return e->param.front().value.value_or(QString());
}

// The first parameter's name carries the rule: "1" allows postponing and another name forbids it.
// Without an entry or parameters postponing is allowed, so the dialog keeps its "later" button.
bool UpdateDialogBase::canPostpone() const {
    const AppUpdateData* e = entry();
    if (!e || e->param.empty()) return true;
    return e->param.front().name == QStringLiteral("1");
}

ui::FocusNode* UpdateDialogBase::updateFocusNode() const {
    return updateButton_ ? updateButton_->focusNode() : nullptr;
}

void UpdateDialogBase::setDownloading(bool downloading) {
    downloading_ = downloading;
    rebuild();
}

// Stored as given; buildSlider limits it to 0 to 1 when drawing.
void UpdateDialogBase::setProgress(double progress) {
    progress_ = progress;
    rebuild();
}

void UpdateDialogBase::rebuild() {
    // The scheduled call may run after the dialog is gone, so it holds a guarded pointer and then
    // does nothing.
    QPointer<UpdateDialogBase> self = this;
    kit::FrameScheduler::instance().scheduleRebuild(this, [self] {
        if (self) self->buildDialog();
    });
}

void UpdateDialogBase::buildDialog() {
    // The progress area is painted (buildSlider); the buttons are views of their own.
    buildButtons();
    update();
}

// Centred in the widget: at 1920 x 1080 and a scale of 1 the corner is at (568.5, 154). It is
// worked out anew at each call, so it follows the size and the scale.
QRectF UpdateDialogBase::box() const {
    const double bw = ui::w(kBoxWidth), bh = ui::w(kBoxHeight);
    return QRectF((width() - bw) / 2.0, (height() - bh) / 2.0, bw, bh);
}

QStringList UpdateDialogBase::releaseLines() const {
    return TextBlock(releaseText(), releaseStyle(), ui::w(kBoxWidth - 40)).lines();
}

void UpdateDialogBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Placed at once and not through rebuild, so the buttons move together with the box, whose
    // position depends on the new size.
    buildButtons();
}

void UpdateDialogBase::buildButtons() {
    // While downloading the progress area replaces the buttons; hidden buttons leave the focus
    // tree, and their nodes come back with them.
    if (laterButton_) laterButton_->setVisible(!downloading_);
    // The geometry below is set for hidden buttons too, so they are in place when they return.
    updateButton_->setVisible(!downloading_);
    // The row, 20 above the box's bottom, spreads its buttons with equal space around them.
    const QRectF b = box();
    QList<QWidget*> buttons;
    if (laterButton_) buttons << laterButton_;
    buttons << updateButton_;
    const double n = buttons.size();
    const double free = kBoxWidth - n * 300.0;
    const double rowTop = kBoxHeight - 20 - 100;
    for (int i = 0; i < buttons.size(); ++i) {
        // Each button has free / (2n) on either side. Two buttons leave 783 - 600 = 183: the first
        // starts at 45.75, the second at 437.25 and ends at 737.25, again 45.75 from the edge. One
        // button starts at 241.5.
        const double left = free / (2 * n) + i * (300.0 + free / n);
        buttons[i]->setGeometry(
            ui::edgeRect(b.left() + ui::w(left), b.top() + ui::w(rowTop), ui::w(300), ui::w(100)));
    }
}

void UpdateDialogBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF b = box();
    // Turns an offset in design units from the box's corner into a point in the widget.
    auto at = [&b](double x, double y) { return b.topLeft() + QPointF(ui::w(x), ui::w(y)); };

    // 1. The white card, anchored to the bottom of the box.
    const QRectF card(at(0, kBoxHeight - 600), QSizeF(b.width(), ui::w(600)));
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, ui::w(30), ui::w(30));
    painter.fillPath(cardPath, kBoxFace);

    // 2. The picture over the top of the box.
    if (!background_.isNull()) {
        painter.drawImage(QRectF(at(0, 0), QSizeF(b.width(), ui::w(340))), background_);
    }

    // 3.-5. Heading, version and release text, each centred across the box.
    const TextBlock heading(kit::tr("نەشىرنى يېڭىلاش"), rtlCentred(55), b.width());
    heading.paint(painter, at(0, 200), Qt::black);
    const TextBlock version(versionText(), rtlCentred(45, Qt::LayoutDirectionAuto), b.width());
    version.paint(painter, at(0, 280), QColor::fromRgba(views::kTextGrey));
    // 20 is left free on either side: the text is 743 wide, starts at 20 and ends at 763 of 783.
    // releaseLines uses the same width.
    const TextBlock releaseBlock(releaseText(), releaseStyle(), ui::w(kBoxWidth - 40));
    releaseBlock.paint(painter, at(20, 340 + 20), kReleaseInk);

    // 6. While downloading: the progress area in place of the buttons.
    if (downloading_) buildSlider(painter, b);
}

void UpdateDialogBase::buildSlider(QPainter& painter, const QRectF& b) const {
    auto at = [&b](double x, double y) { return b.topLeft() + QPointF(ui::w(x), ui::w(y)); };
    const double bottom = kBoxHeight - 20;
    // The bar starts at 752 - 60 = 692 and is 30 high, so it lies within the band from 652 to 752
    // that the buttons leave free. It runs from 40 to 743.
    const QRectF bar(at(40, bottom - 30 - 30), QSizeF(ui::w(kBoxWidth - 80), ui::w(30)));
    const TextBlock::Style labelStyle = [] {
        TextBlock::Style s;
        s.font = button_look::uiFont(37);
        s.alignment = Qt::AlignHCenter;
        return s;
    }();
    const TextBlock label(kit::tr("قاچىلىنىۋاتىدۇ"), labelStyle, b.width());
    // Placed by its measured height, so the gap of 20 above the bar holds whatever height the font
    // gives.
    label.paint(painter, QPointF(b.left(), bar.top() - ui::w(20) - label.height()),
                QColor::fromRgba(views::kTextGrey));
    QPainterPath track;
    track.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.fillPath(track, kProgressTrack);
    const double filled = qBound(0.0, progress_, 1.0);
    if (filled > 0) {
        painter.save();
        // The fill is a plain rectangle; the clip gives it the track's round ends. At a progress
        // of 0.5 it covers 351.5 of the 703. The restore below takes the clip away again.
        painter.setClipPath(track);
        painter.fillRect(QRectF(bar.topLeft(), QSizeF(bar.width() * filled, bar.height())), kBar);
        painter.restore();
    }
}
