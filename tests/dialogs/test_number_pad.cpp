// The digit pad and its dialog: the key rule with its limits and hint, the keys' focus and
// presses, and the dialog that shows the caller's value.

#include "dialog_fixture.h"

#include "tools/dialogs/number_keyboard.h"
#include "views/my_color_button.h"
#include "views/number_keyboard_dialog.h"
#include "views/view_style.h"

using fixture::DialogApp;

namespace {
// Checks number entry on three levels: the bare rule in nextValue(), a pad without a dialog fed
// through processKeyEvent(), and the full dialog driven by keys and clicks. The pad edits a
// kit::Rx<QString> that belongs to the caller, and the panel shows it, so the dialog tests compare
// the value and the shown text. The prompt is itself a value of that Rx: kHint is passed both as
// the starting content and as the hint. One DialogApp serves all tests and is reset before each;
// advance() moves its time on.
const QString kHint = QStringLiteral("يانفۇن نۇمۇرىڭىزنى كىرگۈزۈڭ");
}

class NumberPadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DialogApp> app;

    // Looks at the top route on each call, so it gives null once another kind of content is on
    // top.
    NumberKeyboardPanel* panel() {
        return qobject_cast<NumberKeyboardPanel*>(DialogApp::top()->content());
    }

  private slots:
    void initTestCase() { app = std::make_unique<DialogApp>(); }
    void cleanupTestCase() { app.reset(); }
    void init() { app->reset(); }

    void keyRule_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString h = kHint;
        QTest::newRow("the first key replaces the prompt") << "phone" << h << "1"
                                                           << "1";
        // The value is text, so a leading zero is kept.
        QTest::newRow("even when it is 0") << "phone" << h << "0"
                                           << "0";
        QTest::newRow("delete on the prompt does nothing") << "phone" << h << "delete" << h;
        // Removing the last digit would leave an empty string; the prompt takes its place.
        QTest::newRow("delete on one digit brings the prompt back") << "phone"
                                                                    << "7"
                                                                    << "delete" << h;
        QTest::newRow("delete on three digits") << "phone"
                                                << "123"
                                                << "delete"
                                                << "12";
        QTest::newRow("a digit is appended") << "phone"
                                             << "123"
                                             << "4"
                                             << "1234";
        // The limit is checked against the length before the key: 10 digits still take one more,
        // while the 11 in the next row do not.
        QTest::newRow("the 11th phone digit") << "phone"
                                              << "1234567890"
                                              << "1"
                                              << "12345678901";
        QTest::newRow("a 12th phone digit is ignored") << "phone"
                                                       << "12345678901"
                                                       << "2"
                                                       << "12345678901";
        QTest::newRow("the 4th code digit") << "code"
                                            << "123"
                                            << "4"
                                            << "1234";
        QTest::newRow("a 5th code digit is ignored") << "code"
                                                     << "1234"
                                                     << "5"
                                                     << "1234";
        // Only "phone" gets 11 digits; an unknown kind falls to the limit of 4.
        QTest::newRow("any other kind counts as a code") << "other"
                                                         << "1234"
                                                         << "5"
                                                         << "1234";
        // The key is lost here: "" and "5" give the prompt, and a second "5" would then replace
        // the prompt with "5".
        QTest::newRow("an empty value gets the prompt, not the key") << "phone"
                                                                     << ""
                                                                     << "5" << h;
        QTest::newRow("delete on an empty value gets the prompt") << "code"
                                                                  << ""
                                                                  << "delete" << h;
    }
    void keyRule() {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(NumberKeyboardDialog::nextValue(value, kHint, kind, key), expected);
    }

    // A phone number typed from the prompt stops at 11 digits; the code at 4.
    void typingThroughThePad() {
        // Declared before the pad that edits it, so it is destroyed after it.
        kit::Rx<QString> phone(kHint);
        NumberKeyboardDialog pad(QStringLiteral("phone"), kHint, phone);
        // Twelve keys: the first 1 replaces the prompt, ten more fill the number up to 11 digits,
        // and the closing 9 is dropped.
        for (const char* k : {"1", "3", "8", "0", "0", "1", "3", "8", "0", "0", "0", "9"}) {
            pad.processKeyEvent(QString::fromLatin1(k));
        }
        QCOMPARE(phone.value(), QStringLiteral("13800138000"));
        // Another hint than kHint, so the rule has to go by the hint it was given. 2 replaces it,
        // 4, 6 and 8 follow, and 9 is one too many.
        kit::Rx<QString> code(QStringLiteral("code hint"));
        NumberKeyboardDialog codePad(QStringLiteral("code"), QStringLiteral("code hint"), code);
        for (const char* k : {"2", "4", "6", "8", "9"})
            codePad.processKeyEvent(QString::fromLatin1(k));
        QCOMPARE(code.value(), QStringLiteral("2468"));
    }

    // The dialog opens with no key focused and focuses "1" 100 ms later; the arrows move in the
    // pad, Enter types the focused key and the shown value follows; the blank key is never a
    // target and ignores clicks; the confirm button closes the dialog and the value stays.
    void dialogAtWork() {
        kit::Rx<QString> value(kHint);
        ShowNumberKeyboard(QStringLiteral("phone"), kHint, value);
        NumberKeyboardPanel* p = panel();
        QVERIFY(p);
        NumberKeyboardDialog* pad = p->pad();
        app->frame();
        // One millisecond short of the delay, so a focus that came early would be caught by the
        // loop below.
        DialogApp::advance(99);
        for (const QString& text : NumberKeyboardDialog::keyTexts()) {
            // The blank key is listed with an empty text and is left out.
            if (!text.isEmpty()) QVERIFY(!pad->focusFlag(text));
        }
        QCOMPARE(p->shownValue(), kHint);

        DialogApp::advance(1);
        // The focus node and the pad's own flag are checked apart, as they could disagree.
        QVERIFY(pad->getTopTitleFocus(QStringLiteral("1"))->hasFocus());
        QVERIFY(pad->focusFlag(QStringLiteral("1")));
        // The value still holds the prompt, so this 1 replaces it.
        app->key(Qt::Key_Return);
        QCOMPARE(value.value(), QStringLiteral("1"));
        QCOMPARE(p->shownValue(), QStringLiteral("1"));

        // Down twice: 4, 7; right: 8; down: 0.
        app->key(Qt::Key_Down);
        app->key(Qt::Key_Down);
        QVERIFY(pad->focusFlag(QStringLiteral("7")));
        app->key(Qt::Key_Right);
        app->key(Qt::Key_Down);
        QVERIFY(pad->focusFlag(QStringLiteral("0")));
        // The value is "1" by now, no longer the prompt, so 0 is appended and gives "10".
        app->key(Qt::Key_Return);
        QCOMPARE(p->shownValue(), QStringLiteral("10"));

        // The empty text finds the blank key; the value must stay "10".
        app->click(pad->keyView(QString()));
        QCOMPARE(value.value(), QStringLiteral("10"));
        QVERIFY(pad->focusFlag(QStringLiteral("0")));  // a click does not move the focus
        // Delete takes the last digit, so "10" becomes "1". The focus stayed on 0, which shows
        // that a click acts on the key under it.
        app->click(pad->keyView(QStringLiteral("delete")));
        QCOMPARE(value.value(), QStringLiteral("1"));
        QCOMPARE(p->shownValue(), QStringLiteral("1"));

        // This takes the dialog's route away, so p and pad are not used after it. The value
        // belongs to the test and can still be read.
        app->click(p->confirmButton());
        QCOMPARE(DialogApp::names(), QStringList{"/"});
        QCOMPARE(value.value(), QStringLiteral("1"));
    }

    // The focused key is gold with a black label, the others keep their grey face.
    void focusLook() {
        kit::Rx<QString> value(kHint);
        ShowNumberKeyboard(QStringLiteral("code"), kHint, value);
        NumberKeyboardDialog* pad = panel()->pad();
        // No wait for the delayed focus: this one arrow key has to bring it to "1", as the gold
        // check below expects.
        app->key(Qt::Key_Down);
        const QImage focused = pad->keyView(QStringLiteral("1"))->grab().toImage();
        const QImage resting = pad->keyView(QStringLiteral("2"))->grab().toImage();
        // Sampled in the middle, 6 pixels below the top edge, to hit the key's face and not its
        // label. The colours are compared without alpha.
        QCOMPARE(focused.pixelColor(focused.width() / 2, 6).rgb(), QColor(views::kGold).rgb());
        QCOMPARE(resting.pixelColor(resting.width() / 2, 6).rgb(), QColor(views::kKeyGrey).rgb());
        // The confirm button looks the same way once it has the focus.
        MyColorButton* confirm = panel()->confirmButton();
        // Focus is requested on the node directly, so the look is tested apart from arrow
        // movement; settle() comes before the flag is read and the picture taken.
        confirm->focusNode()->requestFocus();
        DialogApp::settle();
        QVERIFY(confirm->focusFlag());
        const QImage button = confirm->grab().toImage();
        QCOMPARE(button.pixelColor(button.width() / 2, 6).rgb(), QColor(views::kGold).rgb());
    }

    // The caller's value may go first: the dialog then edits nothing.
    void valueGoneFirst() {
        // Held by pointer so that the test can destroy it while the dialog is still open.
        auto value = std::make_unique<kit::Rx<QString>>(kHint);
        ShowNumberKeyboard(QStringLiteral("phone"), kHint, *value);
        NumberKeyboardDialog* pad = panel()->pad();
        value.reset();
        // With a live value this key would replace the prompt with "5". Now the pad must notice
        // that its target is gone, write nothing and leave the shown text as it was.
        pad->processKeyEvent(QStringLiteral("5"));
        DialogApp::settle();
        QCOMPARE(panel()->shownValue(), kHint);
    }
};

// The .moc include below supplies the meta-object code that Q_OBJECT needs for a class defined in
// a .cpp file.
QTEST_MAIN(NumberPadTest)
#include "test_number_pad.moc"
