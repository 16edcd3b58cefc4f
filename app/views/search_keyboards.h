#pragma once
// The on-screen keyboards of the search page, one shown at a time under its query line:
//  - Ug32Btn: the full Uyghur keyboard, the 32 letters, the space key, delete and "123";
//  - Ug9Keyboard: nine group keys of up to four letters, "123", the space key, "0" and delete;
//  - Ug9KeyboardSelected5Btn: the letters of the chosen group as a cross, its digit below;
//  - NumberKeyboard: the digits, "ئۇ" back to the letters, and delete.
// They hold no text: each finds the search controller by type and hands it its keys, or switches
// the keyboard through it. Each focuses its first key after its first frame, so a change of
// keyboard moves the focus into the new one; a rebuild keeps the key nodes and the focused key.
//
// Rows run left to right in the order given; the letter rows are listed in reverse alphabetical
// order so that, read from right to left, they follow the alphabet.

#include "screens/search/search_screen_controller.h"
#include "views/keyboard_key.h"

#include <array>
#include <memory>

// The keyboards' common frame: a panel 500 wide and 680 high holding rows from the top.
class SearchKeyboard : public KeyPad {
    Q_OBJECT
  public:
    static constexpr double kWidth = 500;
    static constexpr double kHeight = 680;

    explicit SearchKeyboard(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The focus name of the key focused after the first frame.
    virtual QString firstFocusName() const = 0;

  protected:
    // Arranges the first focus: once, after the keyboard's first frame, when its keys exist.
    void initState();
    std::shared_ptr<SearchScreenController> controller_;
};

class Ug32Btn : public SearchKeyboard {
    Q_OBJECT
  public:
    // Rows 1 to 5, left to right.
    static const std::array<QStringList, 5>& letterRows();
    // The 32 letters: rows 1 to 5 and the last row's two letters.
    static QStringList letters();

    explicit Ug32Btn(QWidget* parent = nullptr);
    QString firstFocusName() const override;
    ui::FocusNode* firstFocus() const { return firstFocus_; }
    // "123" switches to the digit pad; every other key goes to the query.
    void processKeyEvent(const QString& key);

  protected:
    void nodeCreated(const QString& name, ui::FocusNode* node) override;
    void layoutKeys() override;

  private:
    QList<KeyboardKey*> buildItems(const QStringList& texts);
    QList<KeyboardKey*> buildLastUgItem();
    KeyboardKey* buildSmallUgButton(const QString& text);
    QList<QList<KeyboardKey*>> rows_;
    ui::FocusNode* firstFocus_ = nullptr;
};

class Ug9Keyboard : public SearchKeyboard {
    Q_OBJECT
  public:
    static const std::array<Ug9KeyGroup, 9>& keyGroups();
    // The letters shown on a group key: its places from the last to the first, blanks between.
    static QString lettersText(const Ug9KeyGroup& group);
    static QString focusNameOf(int groupIndex) { return QStringLiteral("s%1").arg(groupIndex); }

    // firstGroup: the group key focused after the first frame (the one whose cross was closed
    // by Back; group 1 otherwise).
    explicit Ug9Keyboard(QWidget* parent = nullptr, int firstGroup = 0);
    QString firstFocusName() const override { return focusNameOf(firstGroup_); }
    // "123" switches to the digit pad; "delete", "0" and the space key go to the query; any
    // other text does nothing.
    void processKeyEvent(const QString& key);

  protected:
    void layoutKeys() override;

  private:
    QList<KeyboardKey*> buildItems(const QList<int>& groupIndexes);
    KeyboardKey* buildSmallUgButton(int groupIndex);
    KeyboardKey* buildSmallUgButtonBig(const QString& text);
    QList<QList<KeyboardKey*>> rows_;
    int firstGroup_;
};

class Ug9KeyboardSelected5Btn : public SearchKeyboard {
    Q_OBJECT
  public:
    explicit Ug9KeyboardSelected5Btn(QWidget* parent = nullptr);
    QString firstFocusName() const override;
    const Ug9KeyGroup& group() const { return group_; }

  protected:
    void layoutKeys() override;

  private:
    QList<KeyboardKey*> buildItems(const QStringList& texts);
    KeyboardKey* buildSmallUgButton(const QString& text);
    Ug9KeyGroup group_;
    QList<QList<KeyboardKey*>> rows_;
};

class NumberKeyboard : public SearchKeyboard {
    Q_OBJECT
  public:
    explicit NumberKeyboard(QWidget* parent = nullptr);
    QString firstFocusName() const override { return QStringLiteral("1"); }
    // "ئۇ" goes back to the Uyghur keyboard chosen last; digits and delete go to the query.
    void processKeyEvent(const QString& key);

  protected:
    void layoutKeys() override;

  private:
    QList<KeyboardKey*> buildItems(const QStringList& texts);
    QList<KeyboardKey*> buildLastUgItem();
    KeyboardKey* buildSmallUgButton(const QString& text);
    QList<QList<KeyboardKey*>> rows_;
};
