/*
 * Runs one favourite toggle from the waiting notice to its result. The notice is closed as soon as
 * the guarded call ends, before another dialog can open. Then the first matching outcome wins: no
 * answer, a failed reply, code 2 or code 1; a good reply with neither code shows nothing more.
 */
#include "tools/favourite_toggle.h"

#include "providers/collect_provider.h"
#include "tools/dialogs/error_dialog.h"
#include "tools/dialogs/login_dialog.h"
#include "tools/dialogs/success_dialog.h"
#include "tools/dialogs/waiting_dialog.h"
#include "tools/paged_feed.h"

#include "kit/guard.h"
#include "kit/json.h"
#include "kit/lifecycle.h"
#include "kit/time.h"

#include <QPointer>

#include <optional>

QCoro::Task<> toggleFavourite(kit::Controller* owner, FavouriteToggle toggle) {
    const QPointer<kit::Route> notice = ShowWaitingDialog();
    std::optional<kit::HttpReply> answer;
    try {
        answer =
            co_await kit::guarded(owner, [&] { return toggle.provider->collectVideo(toggle.id); });
    } catch (...) {
        // A failed call reads as a failed reply.
        answer = kit::HttpReply{};
    }
    CloseWaitingDialog(notice);
    // No answer means the page closed during the call, so this leaves before any dialog opens or
    // owner is used again.
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;
    if (toggle.logBody) logReplyBody(reply);
    if (!reply.isOk()) {
        ShowErrorDialog(QStringLiteral("خاتالىق كۆرۈلدى"));
        co_return;
    }
    if (reply.hasCode(2)) {
        QPointer<kit::Controller> self(owner);
        // The prompt outlives this coroutine, so the callback owns again and holds the controller
        // weakly. It is checked both at login and after the wait, since the page can close in
        // either interval.
        ShowLoginDialog([self, again = std::move(toggle.again)] {
            if (!self || self->isClosed()) return;
            // The wait belongs to the controller: a page closed within it repeats nothing.
            kit::singleShot(favourite_toggle::kRetryAfterLoginMs, self.data(), [self, again] {
                if (self && !self->isClosed()) again();
            });
        });
        co_return;
    }
    if (reply.hasCode(1)) {
        // A missing map or field gives an empty text, and anything but "add" shows the second
        // notice.
        const QString info =
            reply.map() ? kit::json::text(*reply.map(), "data.info").valueOr(QString()) : QString();
        ShowSuccessDialog(info == QLatin1String("add") ? QStringLiteral("ساقلاش ئۇتۇقلۇق بولدى")
                                                       : QStringLiteral("يۇيۇش ئۇتۇقلۇق بولدى"));
    }
}
