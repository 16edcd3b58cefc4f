/*
 * Runs a callback once, after a stretch with neither input nor network traffic. Key presses, mouse
 * presses, wheel turns and finished replies restart a single-shot timer. When it fires, the page
 * has to be on top with no reply running, otherwise another full interval begins. done_ ends the
 * cycle for good.
 */
#include "tools/player_warm_up.h"

#include "kit/http_client.h"
#include "kit/navigator.h"
#include "ui/network_image.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>

namespace {

// Qt parents a reply to its manager, so the direct children are its requests; a finished reply
// still awaiting deletion does not count.
bool anyReplyRunning(QNetworkAccessManager& manager) {
    for (QNetworkReply* reply : manager.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        if (!reply->isFinished()) return true;
    return false;
}

// The page may be nested in the top entry's content, so an ancestor counts too; a destroyed page
// reads as null.
bool onTop(QWidget* page) {
    const auto& stack = kit::Navigator::instance().stack();
    if (stack.empty() || !page) return false;
    QWidget* content = stack.back()->content();
    return content && (content == page || content->isAncestorOf(page));
}

}  // namespace

PlayerWarmUp::PlayerWarmUp(QWidget* page, std::function<void()> warm)
    : QObject(page), page_(page), warm_(std::move(warm)), timer_(this) {
    if (media::isWarm()) {
        done_ = true;
        return;
    }
    timer_.setSingleShot(true);
    timer_.setInterval(kQuietMs);
    connect(&timer_, &kit::Timer::timeout, this, [this] { quietEnough(); });
    // A reply that ends is a request that ran: the quiet starts again after it.
    for (QNetworkAccessManager* manager : {&kit::networkManager(), &ui::NetworkImage::network()})
        connect(manager, &QNetworkAccessManager::finished, this, [this] { restart(); });
    qApp->installEventFilter(this);
    timer_.start();
}

PlayerWarmUp::~PlayerWarmUp() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PlayerWarmUp::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            restart();
            break;
        default:
            break;
    }
    // Only watches: false lets the event go on to its receiver.
    return false;
}

void PlayerWarmUp::restart() {
    if (!done_) timer_.start();
}

void PlayerWarmUp::quietEnough() {
    if (done_) return;
    if (!onTop(page_) || anyReplyRunning(kit::networkManager()) ||
        anyReplyRunning(ui::NetworkImage::network())) {
        timer_.start();
        return;
    }
    // Set before warm_ runs, so that an event arriving meanwhile cannot start the timer again.
    done_ = true;
    qApp->removeEventFilter(this);
    warm_();
}
