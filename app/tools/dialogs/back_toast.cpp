/*
 * Announces the text in two independent ways: a channel request whose reply is dropped, then a
 * toast on the overlay found around the navigator's host widget. Without such an overlay the toast
 * is skipped.
 */
#include "tools/dialogs/back_toast.h"

#include "views/view_style.h"

#include "engine/method_channel.h"
#include "kit/navigator.h"
#include "ui/toast_overlay.h"

#include <QVariantMap>

void ShowBackToastDialog(const QString& title, qint64 shownMs) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), title);
    // Its answer, or its failure, is of no interest.
    engine::MethodChannel(QStringLiteral("com.velmor.tv.video/jump_plugin"))
        .invokeMethod(QStringLiteral("showToast"), arguments, {});
    if (ui::ToastOverlay* overlay =
            ui::ToastOverlay::around(kit::Navigator::instance().hostWidget()))
        overlay->showToast(title, shownMs, views::uiFont(32));
}
