#include "tools/dialogs/login_dialog.h"

#include "tools/global_storage.h"
#include "views/login_button.h"
#include "views/raised_button_look.h"
#include "views/view_style.h"

#include "kit/navigator.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "services/settings_store.h"
#include "ui/screen_scale.h"

#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPainterPath>

namespace {

// Waits for the login page, then repeats the action or gives up, and closes the prompt.
QCoro::Task<> runLoginFlow(std::function<void()> onLogin, std::function<void()> onNoLogin) {
    kit::Navigator& navigator = kit::Navigator::instance();
    QCoro::Task<QVariant> loginPage = navigator.pushAndWait(QStringLiteral("/login"));
    co_await std::move(loginPage);
    const QString token = services::SettingsStore::instance()
                              .text(QLatin1String(SettingsKeys::auth))
                              .value_or(QString());
    if (!token.isEmpty()) {
        if (onLogin) onLogin();
    } else if (onNoLogin) {
        onNoLogin();
    }
    // Unguarded and never cancelled: whatever is on top 300 ms from now goes.
    kit::singleShot(LoginPromptSheet::kBackAfterLoginMs, &navigator,
                    [] { kit::Navigator::instance().back(); });
}

}  // namespace

LoginPromptSheet::LoginPromptSheet(std::function<void()> onLogin, std::function<void()> onNoLogin,
                                   QWidget* parent)
    : QWidget(parent), onLogin_(std::move(onLogin)), onNoLogin_(std::move(onNoLogin)) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TranslucentBackground);
    cancel_ = new LoginButton(
        kit::tr("بىكار قىلىش"), false,
        [this] {
            const std::function<void()> giveUp = onNoLogin_;
            kit::Navigator::instance().back();
            if (giveUp) giveUp();
        },
        this);
    login_ = new LoginButton(
        kit::tr("كىرىش"), true,
        [this] { kit::spawn(runLoginFlow(onLogin_, onNoLogin_), "runLoginFlow"); }, this);
    // The sheet fills the window before the scale follows the window's new size.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        layoutButtons();
        update();
    });
}

QRectF LoginPromptSheet::panel() const {
    const double pw = ui::w(800), ph = ui::w(550);
    return QRectF((width() - pw) / 2.0, (height() - ph) / 2.0, pw, ph);
}

void LoginPromptSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void LoginPromptSheet::layoutButtons() {
    // The row: 800 x 150 under the question, padded 40 left and right and 20 top and bottom; the
    // buttons stand at its two ends, centred in its height.
    const QRectF p = panel();
    const QRectF row(p.left() + ui::w(40), p.top() + ui::w(400 + 20), p.width() - ui::w(80),
                     ui::w(150 - 40));
    for (LoginButton* button : {cancel_, login_}) button->resize(button->sizeHint());
    const int y0 = int(row.center().y() - cancel_->height() / 2.0);
    cancel_->move(int(std::lround(row.left())), y0);
    login_->move(int(std::lround(row.right())) - login_->width(),
                 int(row.center().y() - login_->height() / 2.0));
}

void LoginPromptSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF p = panel();
    QPainterPath path;
    path.addRoundedRect(p, ui::w(30), ui::w(30));
    painter.fillPath(path, QColor::fromRgba(views::kAlertPanel));
    painter.setFont(button_look::uiFont(45));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(p.topLeft(), QSizeF(p.width(), ui::w(400))), Qt::AlignCenter,
                     kit::tr("سىز تېخى كىرمەپسىز؟"));
}

void ShowLoginDialog(std::function<void()> onLogin, std::function<void()> onNoLogin) {
    kit::DialogOptions options;
    options.barrierColor = QColor::fromRgba(views::kBarrier);
    // The sheet covers the whole window, so a tap anywhere lands on it, not on the backdrop.
    options.dismissible = false;
    options.name = QStringLiteral("ShowLoginDialog");
    kit::Navigator::instance().showDialog(
        new LoginPromptSheet(std::move(onLogin), std::move(onNoLogin)), options);
}
