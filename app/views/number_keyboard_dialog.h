#pragma once
// The digit pad of the number-keyboard dialog: keys 1-9, a blank key, 0 and delete, in a panel
// 500 wide and 510 high. It edits an observable text that its caller owns and shows; it changes
// nothing else.
//
// The kind "phone" allows 11 characters, any other kind 4. The hint stands in the value while
// nothing is entered: the first key replaces it, and deleting the last character brings it back.
//
// Keys keep their nodes across rebuilds (one per key text, made on first use), so the focused key
// stays focused while the dialog around the pad rebuilds. The key "1" takes the focus 100 ms
// after the pad opens (not in a Windows build, where the first arrow key moves into the pad).

#include "views/keyboard_key.h"

#include "kit/rx.h"

#include <QPointer>

class NumberKeyboardDialog : public KeyPad {
    Q_OBJECT
  public:
    // The key texts, row by row; the blank key is the empty text.
    static const QStringList& keyTexts();
    static constexpr const char* kDelete = KeyboardKey::kDelete;
    static constexpr int kFirstFocusMs = 100;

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

    QSize sizeHint() const override;

  protected:
    void layoutKeys() override;

  private:
    QString kind_;
    QString hint_;
    kit::Rx<QString>* value_;
    QPointer<kit::RxNotifier> valueAlive_;
};
