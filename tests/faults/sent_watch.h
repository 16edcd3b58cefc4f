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

namespace faults {

class SentWatch : public QObject {
  public:
    SentWatch() { kit::networkManager().installEventFilter(this); }
    ~SentWatch() override {
        if (QPointer<QNetworkAccessManager> m = &kit::networkManager()) m->removeEventFilter(this);
    }

    // Requests to a path (the URL's path) the client has sent, or that ended before it could.
    int sent(const QString& path) const {
        auto it = sent_.find(path);
        return it == sent_.end() ? 0 : it->second;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            // The reply is still being built: it is looked at once the event loop runs, which
            // is before anything its network thread reports can arrive.
            QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
            QMetaObject::invokeMethod(
                this, [this, child] { track(child.data()); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void track(QObject* object) {
        auto* reply = qobject_cast<QNetworkReply*>(object);
        if (!reply) return;
        const QString path = reply->url().path();
        auto counted = std::make_shared<bool>(reply->isFinished());
        if (*counted) ++sent_[path];
        const auto count = [this, path, counted] {
            if (*counted) return;
            *counted = true;
            ++sent_[path];
        };
        connect(reply, &QNetworkReply::requestSent, this, count);
        connect(reply, &QNetworkReply::finished, this, count);
    }

    std::map<QString, int> sent_;
};

}  // namespace faults
