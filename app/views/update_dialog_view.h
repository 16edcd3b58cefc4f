#pragma once
// The mobile update dialog: it reads entry 0 of the update reply and hands the download to the
// native side over the channel "com.velmor.tv.video/update" ("appDownload" with {"apkUrl":
// address}); the native side reports "updateProgress" (a decimal fraction as text) and
// "showError" (a message). It takes the focus for "update" after its first frame.
//
// Its channel handler stays installed after the dialog closes; progress that arrives then changes
// nothing, an error still shows the error notice. The desktop build has no native side on this
// channel, so nothing ever reports there.

#include "views/update_dialog_base.h"

#include "engine/method_channel.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class UpdateDialogView : public UpdateDialogBase {
    Q_OBJECT
  public:
    static constexpr char kChannel[] = "com.velmor.tv.video/update";

    explicit UpdateDialogView(AppUpdateEntity data, QWidget* parent = nullptr);

  protected:
    void startUpdate() override;

  private:
    static QCoro::Task<engine::MethodResult> handleCall(QPointer<UpdateDialogView> dialog,
                                                        engine::MethodCall call);
};
