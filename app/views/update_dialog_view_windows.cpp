#include "views/update_dialog_view_windows.h"

#include "tools/dialogs/error_dialog.h"

#include "kit/task.h"
#include "kit/translations.h"
#include "services/code_signature.h"
#include "services/file_downloader.h"
#include "services/paths.h"
#include "services/process_start.h"

#include <QDir>
#include <QPointer>

UpdateDialogViewWindows::UpdateDialogViewWindows(AppUpdateEntity data, QWidget* parent)
    : UpdateDialogBase(std::move(data), 0, parent) {}

void UpdateDialogViewWindows::updateProgress(double fraction) {
    setProgress(fraction);
    setDownloading(true);
}

void UpdateDialogViewWindows::startUpdate() {
    setProgress(0.0);
    setDownloading(true);
    kit::spawn(download(QPointer<UpdateDialogViewWindows>(this), downloadAddress()), "download");
}

QCoro::Task<> UpdateDialogViewWindows::download(QPointer<UpdateDialogViewWindows> dialog,
                                                QString address) {
    services::DownloadTask task;
    task.url = address;
    task.filename = QString::fromLatin1(kInstallerName);
    task.directory = services::paths::documentsDir();
    task.retries = 0;
    // The dialog may close while the file arrives: reports then change nothing.
    services::FileDownloader::ProgressFn onProgress = [dialog](double fraction) {
        if (dialog) dialog->updateProgress(fraction);
    };
    // Named, not a temporary of the co_await expression: its copy lives in the downloader.
    QCoro::Task<services::DownloadStatus> pending =
        services::FileDownloader::instance().download(task, onProgress);
    const services::DownloadStatus status = co_await std::move(pending);

    const QString documents = services::paths::documentsDir();
    if (status == services::DownloadStatus::Complete) {
#ifdef _WIN32
        const QString installer =
            documents + QLatin1Char('/') + QString::fromLatin1(kInstallerName);
        if (services::codesign::verify(installer) == services::codesign::Result::Verified) {
            // Started directly, through the shell so that its elevation prompt can show; a start
            // that fails is not reported.
            services::process::startDetached(
                installer, {QStringLiteral("/silent"), QStringLiteral("/install")});
        } else {
            ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى"));
        }
#else
        // The installer is a Windows program: this desktop keeps the file and starts nothing.
        Q_UNUSED(documents);
#endif
    } else {
        ShowErrorDialog(kit::tr("خاتالىق كۆرۈلدى"));
    }
    if (dialog) dialog->setDownloading(false);
}
