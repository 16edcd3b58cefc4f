#include "screens/vlc/vlc_player_screen.h"

#include "providers/player_provider.h"
#include "screens/vlc/player_buttons.h"
#include "screens/vlc/player_video_view.h"
#include "tools/current_player_controller.h"
#include "tools/dialogs/error_dialog.h"

#include "kit/console.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"
#include "ui/text_direction.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {

// The title row at the top of the overlay.
class PlayerTitle : public QWidget {
  public:
    explicit PlayerTitle(QString text) : text_(std::move(text)) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(font20());
        return {int(std::ceil(m.horizontalAdvance(text_))) + 4, int(std::ceil(m.height())) + 4};
    }
    static QFont font20() {
        QFont f(QStringLiteral("VelMorUgFont"));
        f.setPixelSize(20);
        return f;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font20());
        p.setPen(Qt::white);
        // The episode's title from the service, in its own direction.
        ui::drawText(p, QRectF(rect()), text_, Qt::AlignCenter, Qt::LayoutDirectionAuto);
    }

  private:
    QString text_;
};

// The veil's one button: gold, "VIP بولۇش" in black.
class VipButton : public ui::FocusableWidget {
  public:
    VipButton(std::function<void()> onPressed, QWidget* parent)
        : ui::FocusableWidget(new ui::FocusNode(QStringLiteral("player-vip")), parent) {
        focusNode()->setParent(this);
        focusNode()->onActivate = std::move(onPressed);
        setFocusPolicy(Qt::NoFocus);
    }
    static QString label() { return QString(QChar(0x202B)) + QStringLiteral("VIP بولۇش"); }
    static QFont labelFont() {
        QFont f(QStringLiteral("VelMorUgFont"));
        f.setPixelSize(ui::fontPixelSize(37));
        return f;
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(labelFont());
        return {int(std::ceil(m.horizontalAdvance(label()) + ui::w(60))),
                int(std::ceil(m.height() + ui::w(30)))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFFFDC14));
        p.drawRoundedRect(rect(), 10, 10);
        if (isFocused()) {
            QPen pen(Qt::white);
            pen.setWidthF(3);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
        }
        p.setFont(labelFont());
        p.setPen(Qt::black);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(Qt::RightToLeft);
        p.drawText(QRectF(rect()), label(), option);
    }
};

class Veil : public QWidget {
  public:
    explicit Veil(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::NoFocus);
        button_ = new VipButton(
            [] {
                kit::Navigator& nav = kit::Navigator::instance();
                nav.back();
                nav.push(QStringLiteral("/vip-center"));
            },
            this);
    }
    VipButton* button() const { return button_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(0x96000000));
    }
    void resizeEvent(QResizeEvent*) override {
        const QSize s = button_->sizeHint();
        button_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(),
                             s.height());
    }

  private:
    VipButton* button_;
};

// The report's two waits, in the provider's scope: they end only with the run, never with the
// page, and touch nothing but the run's own state.
QCoro::Task<> playCountReport(std::shared_ptr<PlayCountRun> run,
                              QPointer<PlayerProvider> provider) {
    co_await kit::delay(VlcPlayerScreenState::kFirstWaitMs, provider.data());
    if (!provider) co_return;
    const qint64 d = run->last.duration.count() / 1000000;
    kit::print(QStringLiteral("-duration---%1").arg(d));
    kit::print(QStringLiteral("-position---%1").arg(run->last.position.count() / 1000000));
    co_await kit::delay(VlcPlayerScreenState::reportDelaySeconds(d) * 1000, provider.data());
    if (!provider) co_return;
    kit::print(QStringLiteral("发送统计信息"));
    // A title that never started playing was not watched.
    if (!run->reachedPlaying) co_return;
    co_await provider->videViewUpdate(QString::number(run->titleId));
}

}  // namespace

// ---- pure rules --------------------------------------------------------------------------------

bool VlcPlayerScreenState::previewLimitReached(const std::optional<ChildList>& item,
                                               media::Duration position) {
    if (!item || !item->typeIs(1) || !item->freeTime) return false;
    const qint64 seconds = position.count() / 1000000;
    return seconds >= *item->freeTime;
}

qint64 VlcPlayerScreenState::reportDelaySeconds(qint64 d) {
    return std::max<qint64>(0, qint64(std::trunc(double(d) / 2.0 - 30.0)));
}

std::optional<QString> VlcPlayerScreenState::playAddress(const std::optional<ChildList>& item,
                                                         const QString& sign) {
    if (!item || !item->url) return std::nullopt;
    if (item->itemPlayer && *item->itemPlayer == 2) return *item->url + sign;
    return *item->url;
}

// ---- the state -------------------------------------------------------------------------------

VlcPlayerScreenState::VlcPlayerScreenState(VlcPlayerScreen* page)
    : QObject(page),
      player(std::make_unique<media::MediaPlayer>(kPlayerId, kPreferredSize, true)),
      page_(page) {}

VlcPlayerScreenState::~VlcPlayerScreenState() {
    dispose();
}

void VlcPlayerScreenState::initState() {
    connect(player.get(), &media::MediaPlayer::positionChanged, this,
            [this](media::PositionState s) { onPosition(s); });
    connect(player.get(), &media::MediaPlayer::errorOccurred, this, [this] { showMediaError(); });
    // A frozen or black picture says so, as a medium that fails to open does.
    watchdog_ = std::make_unique<PlaybackWatchdog>(player.get(), [this] {
        if (disposed_ || previewEnded) return;
        kit::print(QStringLiteral("player: the medium stalled"));
        player->stop();
        showMediaError();
    });
    kit::spawn(initPlayVideo(), QStringLiteral("player"));
}

void VlcPlayerScreenState::onPosition(media::PositionState state) {
    if (run_) run_->last = state;
    if (!kit::isRegistered<CurrentPlayerController>()) return;
    const auto item = kit::find<CurrentPlayerController>()->getCurrentItem();
    if (!previewLimitReached(item, state.position)) return;
    player->stop();
    if (!previewEnded) {
        previewEnded = true;
        build();
    }
}

bool VlcPlayerScreenState::pageOnStack() const {
    for (kit::Route* route : kit::Navigator::instance().stack()) {
        QWidget* content = route->content();
        if (content && (content == page_ || content->isAncestorOf(page_))) return true;
    }
    return false;
}

void VlcPlayerScreenState::showMediaError() {
    if (disposed_ || errorNoticeOpen()) return;
    // With a stored signature the start runs inside the page's construction, before its route
    // is pushed: a notice shown then would lie beneath the player, unseen for its 3 s. Such a
    // notice waits until the route is there.
    if (!pageOnStack()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!pageOnStack()) return;
                showMediaError();
            },
            Qt::QueuedConnection);
        return;
    }
    ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى"));
}

QCoro::Task<> VlcPlayerScreenState::initPlayVideo() {
    auto current = kit::find<CurrentPlayerController>();
    QPointer<PlayerProvider> provider = kit::find<PlayerProvider>().get();
    QPointer<VlcPlayerScreenState> self = this;
    title = current->data.value()->data.view.title.value_or(QString());

    // The signature is asked for first (a stored one is there at once): with it at hand, the
    // medium's first bytes are asked for before the page is built, not after.
    std::optional<QCoro::Task<QString>> signing;
    if (provider) signing.emplace(provider->getVideoSign(true));
    const bool signedAtOnce = !signing || signing->isReady();
    if (!signedAtOnce) build();
    // Not inside a conditional expression: GCC mishandles the temporaries of a co_await there.
    QString sign;
    if (signing) sign = co_await std::move(*signing);
    if (!self || disposed_) co_return;

    const auto item = current->getCurrentItem();
    const auto address = playAddress(item, sign);
    if (!address) {
        if (signedAtOnce) build();
        // Nothing to open: say so rather than leave a black page.
        kit::print(QStringLiteral("player: the episode has no address"));
        showMediaError();
        co_return;
    }
    run_ = std::make_shared<PlayCountRun>();
    run_->titleId = current->data.value()->data.view.id.value_or(0);
    std::weak_ptr<PlayCountRun> run = run_;
    connect(player.get(), &media::MediaPlayer::playbackChanged, this, [run](bool playing) {
        if (auto r = run.lock(); r && playing) r->reachedPlaying = true;
    });
    player->open(*address);
    if (signedAtOnce) build();
    sendPlayCountDelayed();
}

void VlcPlayerScreenState::sendPlayCountDelayed() {
    if (!run_) return;
    QPointer<PlayerProvider> provider =
        kit::isRegistered<PlayerProvider>() ? kit::find<PlayerProvider>().get() : nullptr;
    kit::spawn(playCountReport(run_, provider), QStringLiteral("play count"));
}

QWidget* VlcPlayerScreenState::getScreenMainView() {
    if (!previewEnded) {
        if (!videoView_) {
            PlayerVideoView view{
                player.get(),
                [] {
                    return static_cast<QWidget*>(new player::PlayerBackButton(
                        kit::tr("قايتىش"), 20, [] { kit::Navigator::instance().back(); }));
                },
                [this] { return static_cast<QWidget*>(new PlayerTitle(title)); }};
            videoView_ = view.createState(page_);
        }
        return videoView_;
    }
    // The preview is over: the video and its controls go, the veil stays.
    if (videoView_) {
        videoView_->hide();
        videoView_->deleteLater();
        videoView_ = nullptr;
    }
    if (!veil_) veil_ = new Veil(page_);
    return veil_;
}

void VlcPlayerScreenState::build() {
    if (disposed_) return;
    const bool veilBefore = veil_;
    QWidget* main = getScreenMainView();
    main->setGeometry(page_->rect());
    main->show();
    main->raise();
    // The controls went with the video: the veil's one button takes the focus they held, so
    // Enter works it at once and the focus stays in sight.
    if (!veilBefore && veil_)
        static_cast<Veil*>(veil_.data())->button()->focusNode()->requestFocus();
}

void VlcPlayerScreenState::dispose() {
    if (disposed_) return;
    disposed_ = true;
    watchdog_.reset();
    // The run keeps what the player last reported.
    if (player) player->dispose();
}

// ---- the page --------------------------------------------------------------------------------

VlcPlayerScreen::VlcPlayerScreen(QWidget* parent) : QWidget(parent), state_(createState()) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    state_->initState();
}

VlcPlayerScreen::~VlcPlayerScreen() {
    state_->dispose();
}

VlcPlayerScreenState* VlcPlayerScreen::createState() {
    return new VlcPlayerScreenState(this);
}

void VlcPlayerScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(0x0A, 0x0A, 0x0A));
    g.setColorAt(1, QColor(0x14, 0x14, 0x14));
    p.fillRect(rect(), g);
}

void VlcPlayerScreen::resizeEvent(QResizeEvent*) {
    if (state_->videoView()) state_->videoView()->setGeometry(rect());
    if (state_->veil()) state_->veil()->setGeometry(rect());
}
