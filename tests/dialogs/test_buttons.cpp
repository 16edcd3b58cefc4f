// The shared buttons and the icon font: presses, highlights, autofocus and focus looks, and the
// icon table against the font the program ships.

#include "dialog_fixture.h"

#include "views/icon_font.h"
#include "views/login_button.h"
#include "views/my_material_button.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include <QRawFont>

using fixture::DialogApp;

class ButtonsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DialogApp> app;

    // Shows widgets in a dialog route, so their nodes sit in a route scope.
    static QWidget* host() {
        auto* box = new QWidget;
        box->resize(600, 300);
        kit::DialogOptions options;
        options.dismissible = false;
        DialogApp::navigator().showDialog(box, options);
        return box;
    }

  private slots:
    void initTestCase() { app = std::make_unique<DialogApp>(); }
    void cleanupTestCase() { app.reset(); }
    void init() { app->reset(); }

    void iconTable() {
        QVERIFY(IconFont::load());
        const QRawFont raw = QRawFont::fromFont(IconFont::font(24));
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QStringLiteral("Material Icons"));
        const char32_t screens[] = {
            IconFont::Glyph::AllCategories, IconFont::Glyph::HotList,     IconFont::Glyph::Stars,
            IconFont::Glyph::Albums,        IconFont::Glyph::History,     IconFont::Glyph::Search,
            IconFont::Glyph::Vip,           IconFont::Glyph::User,        IconFont::Glyph::NetWifi,
            IconFont::Glyph::Net4G,         IconFont::Glyph::NetEthernet, IconFont::Glyph::NetNone,
            IconFont::Glyph::StarWorks,     IconFont::Glyph::WechatPay,   IconFont::Glyph::Help,
            IconFont::Glyph::ClearCache,    IconFont::Glyph::Language,    IconFont::Glyph::Update};
        QSet<char32_t> used;
        for (char32_t codePoint : screens) {
            const char32_t material = IconFont::materialCodePoint(codePoint);
            QVERIFY2(material && raw.supportsCharacter(uint(material)),
                     qPrintable(QString::number(uint(codePoint), 16)));
            used.insert(material);
        }
        QCOMPARE(used.size(), int(std::size(screens)));  // no two meanings share a glyph
        QVERIFY(IconFont::text(0xE000).isEmpty());       // a code point no screen names
        QVERIFY(raw.supportsCharacter(uint(IconFont::Standard::Backspace)));
        QVERIFY(raw.supportsCharacter(uint(IconFont::Standard::Done)));
        // The family the screens name draws the same face.
        QCOMPARE(QRawFont::fromFont(QFont(QString::fromLatin1(IconFont::kFamily)))
                     .familyName()
                     .toLower(),
                 QStringLiteral("material icons"));
    }

    // A click runs the action and reports the highlight's start and end; the activate key runs
    // the action without a highlight; the face turns gold while the node has the focus.
    void materialButton() {
        QWidget* box = host();
        ui::FocusNode node(QStringLiteral("vip"));
        int presses = 0;
        QList<bool> highlights;
        auto* button = new MyMaterialButton(
            new QWidget, &node, [&](bool on) { highlights << on; }, [&] { ++presses; },
            ButtonShape::stadium(), box);
        button->setGeometry(10, 10, 180, 60);
        button->show();
        DialogApp::settle();
        app->click(button);
        QCOMPARE(presses, 1);
        QCOMPARE(highlights, (QList<bool>{true, false}));
        QVERIFY(!node.hasFocus());  // a click does not move the focus

        const QImage resting = button->grab().toImage();
        node.requestFocus();
        app->key(Qt::Key_Return);
        QCOMPARE(presses, 2);
        QCOMPARE(highlights.size(), 2);
        const QImage focused = button->grab().toImage();
        QCOMPARE(focused.pixelColor(90, 30).rgb(), QColor(views::kGold).rgb());
        // At rest: white at 10 % over what lies beneath, a neutral grey.
        const QColor face = resting.pixelColor(90, 30);
        QVERIFY(face.red() == face.green() && face.green() == face.blue());
        // Rounded ends: the corner stays clear.
        QVERIFY(focused.pixelColor(1, 1).rgb() != QColor(views::kGold).rgb());
    }

    // The page back button goes back one route by the activate key and by a click, whoever owns
    // its node; it is gold with the focus and keeps its label in both languages.
    void pageBackButton() {
        for (const bool ownNode : {true, false}) {
            DialogApp::navigator().push(QStringLiteral("/hot"));
            DialogApp::settle();
            QWidget* page = DialogApp::top()->content();
            ui::FocusNode external(QStringLiteral("external back"));
            auto* back = new PageBackButton(page, ownNode ? nullptr : &external);
            back->move(10, 10);
            back->show();
            QVERIFY(back->width() > back->height());
            back->focusNode()->requestFocus();
            DialogApp::settle();
            const QImage focused = back->grab().toImage();
            QCOMPARE(focused.pixelColor(back->width() / 2, 3).rgb(), QColor(views::kGold).rgb());
            app->key(Qt::Key_Return);
            QCOMPARE(DialogApp::names(), QStringList{QStringLiteral("/")});
        }
        DialogApp::navigator().push(QStringLiteral("/hot"));
        DialogApp::settle();
        auto* back = new PageBackButton(DialogApp::top()->content());
        back->show();
        app->click(back);
        QCOMPARE(DialogApp::depth(), 1);
        kit::Translations::instance().setLocale(QStringLiteral("zh"), QStringLiteral("CN"));
        QCOMPARE(PageBackButton::label(), QStringLiteral("قايتىش"));
    }

    // Without autofocus a login button never takes the focus by itself.
    void loginButtonWithoutAutofocus() {
        QWidget* box = host();
        int presses = 0;
        auto* quiet = new LoginButton(
            QStringLiteral("a"), false, [&] { ++presses; }, box);
        quiet->show();
        app->frame();
        app->frame();
        QVERIFY(!quiet->focusNode()->hasFocus());
        QVERIFY(!quiet->focusFlag());
        app->click(quiet);
        QCOMPARE(presses, 1);
    }
};

QTEST_MAIN(ButtonsTest)
#include "test_buttons.moc"
