#pragma once
// The digit pad of the number-keyboard dialog: keys 1-9, a blank key, 0 and delete, in a panel
// 500 wide and 510 high. It edits an observable text that its caller owns and shows; it changes
// nothing else.
//
// The kind "phone" allows 11 characters, any other kind 4. The hint stands in the value while
// nothing is entered: the first key replaces it, and deleting the last character brings it back.
//
// Keys keep their nodes across rebuilds (one per key text, made on first use), so the focused key
// stays focused while the dialog around the pad rebuilds. The pad focuses no key by itself: the
// first arrow key moves into it.

#include "kit/rx.h"
#include "ui/focus/focusable_widget.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class NumberKeyboardDialog : public QWidget {
    Q_OBJECT
  public:
    // The key texts, row by row; the blank key is the empty text.
    static const QStringList& keyTexts();
    static constexpr char kDelete[] = "delete";

    // value must outlive the pad, or its notifier tells the pad it is gone.
    NumberKeyboardDialog(QString kind, QString hint, kit::Rx<QString>& value,
                         QWidget* parent = nullptr);

    QString kind() const { return kind_; }
    QString hint() const { return hint_; }

    // The longest value the kind allows, in UTF-16 code units.
    static int maxLength(const QString& kind);
    // The key rule: the value after key k on value v with hint h.
    static QString nextValue(const QString& v, const QString& h, const QString& kind,
                             const QString& k);
    // Applies one key to the value.
    void processKeyEvent(const QString& key);

    // The node of the key with this focus name, made (with its listener) on first use.
    ui::FocusNode* getTopTitleFocus(const QString& name);
    bool focusFlag(const QString& name) const { return focusFlags_.value(name, false); }
    // The key view showing text (the blank key is ""), or nullptr.
    ui::FocusableWidget* keyView(const QString& text) const;

    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutKeys();

    QString kind_;
    QString hint_;
    kit::Rx<QString>* value_;
    QPointer<kit::RxNotifier> valueAlive_;
    QHash<QString, ui::FocusNode*> focusNodes_;
    QHash<QString, bool> focusFlags_;
    QList<ui::FocusableWidget*> keys_;  // in key order
};
