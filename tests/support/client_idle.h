#pragma once
// Whether every API request the client sent has had its reply. Read on the client's side: the
// service's log can lag behind what the client sent, and a request a test before sent can reach
// the log after the next test cleared it.

#include "kit/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace fixture {

inline bool clientIdle() {
    for (QNetworkReply* r :
         kit::networkManager().findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        if (!r->isFinished() && r->url().path().startsWith(QLatin1String("/api.php/")))
            return false;
    return true;
}

}  // namespace fixture
