#include "views/update_dialog_view.h"

#include "tools/dialogs/error_dialog.h"

#include "kit/console.h"
#include "kit/frame_scheduler.h"
#include "kit/translations.h"

#include <QVariantMap>

UpdateDialogView::UpdateDialogView(AppUpdateEntity data, QWidget* parent)
    : UpdateDialogBase(std::move(data), 0, parent) {
    // A newer dialog's handler replaces this one; this one outlives the dialog.
    QPointer<UpdateDialogView> self = this;
    engine::MethodChannel(QString::fromLatin1(kChannel))
        .setMethodCallHandler(
            [self](engine::MethodCall call) { return handleCall(self, std::move(call)); });
    kit::FrameScheduler::instance().addPostFrameCallback(
        [self] {
            if (self && self->updateFocusNode()) self->updateFocusNode()->requestFocus();
        },
        this);
}

void UpdateDialogView::startUpdate() {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("apkUrl"), downloadAddress());
    // Not awaited: the native side reports back on its own.
    engine::MethodChannel(QString::fromLatin1(kChannel))
        .invokeMethod(QStringLiteral("appDownload"), arguments, {});
}

QCoro::Task<engine::MethodResult> UpdateDialogView::handleCall(QPointer<UpdateDialogView> dialog,
                                                               engine::MethodCall call) {
    if (call.method == QLatin1String("updateProgress")) {
        const QString text = call.arguments.toString();
        kit::print(text);
        bool ok = false;
        const double fraction = text.trimmed().toDouble(&ok);
        // A text that is no number changes nothing.
        if (dialog && ok) {
            dialog->setProgress(fraction);
            dialog->setDownloading(true);
        }
        co_return engine::MethodResult::success(QString());
    }
    if (call.method == QLatin1String("showError")) {
        // The notice shows also once the dialog has closed: the handler outlives it.
        ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى") + QStringLiteral("  ") +
                        call.arguments.toString());
        if (dialog) dialog->setDownloading(false);
        co_return engine::MethodResult::success(QString());
    }
    kit::print(QStringLiteral("Unknowm method ") + call.method);
    co_return engine::MethodResult::notImplemented();
}
