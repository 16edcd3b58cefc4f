#pragma once
// Knows when the client itself has sent a request, not only when the service logged it. The
// service runs on a thread of its own, so it can log a request before the client has taken in
// that the request went out, and the client starts its reply-head limit only then: a clock moved
// past the time-out in that gap would start the limit at the moved time, and the late reply
// would never time out.

#include "kit/http_client.h"

#include <QChildEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <map>
#include <set>

namespace faults {

class SentWatch : public QObject {
  public:
    SentWatch() { kit::networkManager().installEventFilter(this); }
    ~SentWatch() override { kit::networkManager().removeEventFilter(this); }

    // Whether every request the client made to a path (the URL's path) has gone out or ended.
    // A request made before the watch looked at it counts as out: it is looked at once the
    // event loop runs.
    bool allSent(const QString& path) const {
        if (!unseen_.empty()) return false;
        for (const auto& [reply, replyPath] : out_)
            if (replyPath == path) return false;
        return true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The reply is still being built: it is looked at once the event loop runs, which
            // is before anything its network thread reports can arrive.
            QObject* raw = static_cast<QChildEvent*>(event)->child();
            QPointer<QObject> child = raw;
            unseen_.insert(raw);
            QMetaObject::invokeMethod(
                this, [this, raw, child] { track(raw, child.data()); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void track(QObject* raw, QObject* alive) {
        unseen_.erase(raw);
        auto* reply = qobject_cast<QNetworkReply*>(alive);
        if (!reply || reply->isFinished()) return;
        out_[reply] = reply->url().path();
        const auto done = [this, reply] { out_.erase(reply); };
        connect(reply, &QNetworkReply::requestSent, this, done);
        connect(reply, &QNetworkReply::finished, this, done);
        connect(reply, &QObject::destroyed, this, done);
    }

    std::set<QObject*> unseen_;        // children not yet looked at
    std::map<QObject*, QString> out_;  // replies whose request is not yet out, by path
};

}  // namespace faults
