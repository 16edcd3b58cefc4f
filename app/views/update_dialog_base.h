#pragma once
// The layout both update dialogs share, and their state: a 783 x 772 box in the middle of the
// window holding a white card, the picture "assets/images/update_bg.png", the heading, the
// entry's version and release text, and at the bottom either the buttons ("later" only when the
// entry lets the viewer put the update off, then "update") or, while downloading, the progress
// bar. The layout sits in a focus scope of its own.
//
// An entry that the reply lacks, or one without parameters, has nothing to install: the dialog
// shows no version, offers "later" and lets a back request close it, so it never traps the
// viewer.

#include "models/app_update_entity.h"

#include "ui/focus/focus_node.h"
#include "ui/focus/focusable_widget.h"

#include <QImage>
#include <QWidget>

class QPainter;

class UpdateDialogBase : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kReleaseTextMaxLines = 6;

    const AppUpdateEntity& data() const { return data_; }
    int entryIndex() const { return entryIndex_; }
    // The entry this dialog reads, or nullptr when the reply has none at that index.
    const AppUpdateData* entry() const;
    QString versionText() const;      // `vCode`
    QString releaseText() const;      // `title`
    QString downloadAddress() const;  // `param[0].value`
    // "later" shows and a back request may close the dialog.
    bool canPostpone() const;

    bool updateFocused() const { return updateFocused_; }
    bool laterFocused() const { return laterFocused_; }
    bool downloading() const { return downloading_; }
    double progress() const { return progress_; }

    ui::FocusScopeNode* scope() const { return scope_; }
    ui::FocusNode* updateFocusNode() const;
    ui::FocusableWidget* updateButton() const { return updateButton_; }
    // nullptr when the entry does not let the viewer put the update off.
    ui::FocusableWidget* laterButton() const { return laterButton_; }
    // The lines of the release text as shown.
    QStringList releaseLines() const;

    // Rebuilds with the progress area in place of the buttons (or the buttons back).
    void setDownloading(bool downloading);
    void setProgress(double progress);

    // The box of the layout in the dialog's coordinates.
    QRectF box() const;

  protected:
    UpdateDialogBase(AppUpdateEntity data, int entryIndex, QWidget* parent);
    ~UpdateDialogBase() override;

    // "update" pressed.
    virtual void startUpdate() = 0;
    // Schedules one rebuild on the next turn.
    void rebuild();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The layout: while downloading the progress area stands in place of the button row.
    void buildDialog();
    // The row of "later" (when the entry allows it) and "update", 20 above the box's bottom.
    void buildButtons();
    // The progress area: its label and the bar filled to the progress.
    void buildSlider(QPainter& painter, const QRectF& box) const;

    AppUpdateEntity data_;
    int entryIndex_;
    bool updateFocused_ = false;
    bool laterFocused_ = false;
    bool downloading_ = false;
    double progress_ = 0.0;
    ui::FocusScopeNode* scope_;
    ui::FocusAttachment scopeAttachment_;
    ui::FocusableWidget* updateButton_ = nullptr;
    ui::FocusableWidget* laterButton_ = nullptr;
    QImage background_;
};
