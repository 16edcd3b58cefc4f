#pragma once
// The desktop update dialog: it reads entry 0 of the update reply, downloads the installer
// "velmor.exe" into the documents directory through the queued file downloader and shows the
// progress. When the download completes on Windows, the installer is started once its code
// signature verifies by the expected publisher ("/silent" "/install"; a signature that does not
// verify shows the error notice); on other desktops nothing is started. Any other outcome shows
// the error notice. The buttons then come back and the dialog stays open.
//
// No button holds the focus at the start: the first arrow key moves into the dialog. Closing the
// dialog does not stop a running download.

#include "views/update_dialog_base.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class UpdateDialogViewWindows : public UpdateDialogBase {
    Q_OBJECT
  public:
    static constexpr char kInstallerName[] = "velmor.exe";

    explicit UpdateDialogViewWindows(AppUpdateEntity data, QWidget* parent = nullptr);

    // A progress report of the download: the bar shows fraction.
    void updateProgress(double fraction);

  protected:
    void startUpdate() override;

  private:
    static QCoro::Task<> download(QPointer<UpdateDialogViewWindows> dialog, QString address);
};
