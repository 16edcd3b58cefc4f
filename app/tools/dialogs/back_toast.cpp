#include "tools/dialogs/back_toast.h"

#include "engine/method_channel.h"

#include <QVariantMap>

void ShowBackToastDialog(const QString& title) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("title"), title);
    // Its answer, or its failure, is of no interest.
    engine::MethodChannel(QStringLiteral("com.velmor.tv.video/jump_plugin"))
        .invokeMethod(QStringLiteral("showToast"), arguments, {});
}
