#pragma once
// The language chooser: a full-window dark sheet with "تىل تاللاڭ" / "请选择语言" and
// the two choices "ئۇيغۇرچە" (focused first, and again 300 ms after the call) and "中文". A
// choice switches the interface locale (ug_CN or zh_CN), stores "ug" or "zh" under `lang`, goes
// back one route and then replaces the whole navigation stack with a new home page "/", also
// when the chosen language is the current one. A tap outside the panel closes nothing.

#include <QPointer>
#include <QWidget>

class SheetButton;

void ShowLangDialog();

class LangSheet : public QWidget {
    Q_OBJECT
  public:
    static constexpr qint64 kRefocusAfterMs = 300;

    explicit LangSheet(QWidget* parent = nullptr);

    SheetButton* uyghurButton() const { return uyghur_; }
    SheetButton* chineseButton() const { return chinese_; }
    QRectF panel() const;

    // A choice: "ug" or "zh".
    static void choose(const QString& language);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutButtons();

    SheetButton* uyghur_;
    SheetButton* chinese_;
};
