/*
 * Checks the translation tables and the one Translations instance that kit::tr reads its locale
 * from. Because that instance lives through all the tests, init installs the tables and sets ug_CN
 * again before each one. The keys are mostly Uyghur texts themselves, so a key without an entry
 * can be shown as it is. The last two tests follow a locale change to its listeners: when they are
 * called, what they see, and when they are let go.
 */
#include "kit/translations.h"
#include "lang/messages.h"

#include <QSignalSpy>
#include <QTest>

using kit::Translations;

class TranslationsTest : public QObject {
    Q_OBJECT

    static Translations& t() { return Translations::instance(); }

  private slots:
    void init() {
        Messages::install();
        // Later tests count on this start: a switch to zh_CN is then a real change, and a switch
        // to ug_CN is not.
        t().setLocale("ug", "CN");
    }

    void tablesHoldEveryEntry() {
        const auto tables = Messages::keys();
        QCOMPARE(tables.size(), size_t(2));
        QCOMPARE(tables.at("zh_CN").size(), 94);
        // The Chinese table is the larger by 94 - 74 = 20 entries. As every Uyghur key is also in
        // it, those 20 keys have Chinese text only, and under ug_CN the key itself serves as the
        // text.
        QCOMPARE(tables.at("ug_CN").size(), 74);
        // Every Uyghur key also has a Chinese text.
        for (auto it = tables.at("ug_CN").cbegin(); it != tables.at("ug_CN").cend(); ++it) {
            QVERIFY2(tables.at("zh_CN").contains(it.key()), qPrintable(it.key()));
        }
    }

    void lookup_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString more = QStringLiteral(" تېخىمۇ كۆپ …");
        // U+200D is a zero-width joiner, invisible on screen, hence the escape. Keys are compared
        // character by character, so the joined text finds its entry and the same-looking unjoined
        // one falls back to the key.
        const QString joined = QStringLiteral("ئ\u200Dۇچۇر يوللاش ئۇتۇقلۇق بولدى");
        const QString unjoined = QStringLiteral("ئۇچۇر يوللاش ئۇتۇقلۇق بولدى");
        QTest::newRow("zh: all") << "zh_CN"
                                 << "بارلىق"
                                 << "全部";
        QTest::newRow("zh: vip user") << "zh_CN"
                                      << "سىز ئالى ئەزا"
                                      << "您是高级用户";
        QTest::newRow("zh: plain user") << "zh_CN"
                                        << "سىز ئادەتتىكى ئەزا"
                                        << "您是普通用户";
        QTest::newRow("zh: the history's film tab") << "zh_CN"
                                                    << "كىنو"
                                                    << "电影";
        QTest::newRow("zh: the history's music-video tab") << "zh_CN"
                                                           << "ناخشىلار MV"
                                                           << "MV音乐";
        QTest::newRow("ug: the history's music-video tab") << "ug_CN"
                                                           << "ناخشىلار MV"
                                                           << "ناخشىلار MV";
        QTest::newRow("zh: key in no table") << "zh_CN"
                                             << "قايتىش"
                                             << "قايتىش";
        // The blank is part of the key: with it the entry is found, without it, in the next row,
        // the key comes back unchanged.
        QTest::newRow("zh: trailing blank kept") << "zh_CN"
                                                 << "ئالى ئەزا ۋاقتىڭىز "
                                                 << "你的会员";
        QTest::newRow("zh: without the trailing blank") << "zh_CN"
                                                        << "ئالى ئەزا ۋاقتىڭىز"
                                                        << "ئالى ئەزا ۋاقتىڭىز";
        // The quotation marks belong to the key and have to be passed to tr as well.
        QTest::newRow("zh: quoted key") << "zh_CN"
                                        << "\"ئالماشتۇرۇش ئۇتۇقلۇق بولدى\""
                                        << "切换成功";
        QTest::newRow("zh: joiner key") << "zh_CN" << joined << "发送验证码成功";
        QTest::newRow("zh: same text without joiner") << "zh_CN" << unjoined << unjoined;
        QTest::newRow("ug: rejected") << "ug_CN"
                                      << "rejected"
                                      << "رەت قىلىنىدى";
        QTest::newRow("ug: error id") << "ug_CN"
                                      << "error_happended"
                                      << "خاتالىق كۆرۈلدى";
        // Here the blank leads the key but is missing from the entry's text, so the result is
        // shorter than what was asked for.
        QTest::newRow("ug: leading blank dropped") << "ug_CN" << more << "تېخىمۇ كۆپ …";
        QTest::newRow("ug: key without entry") << "ug_CN"
                                               << "يەنە بىر باسسىڭىز چىكىنىدۇ"
                                               << "يەنە بىر باسسىڭىز چىكىنىدۇ";
        // No table matches en_CN or its language, so ug_CN is used. The country they share plays
        // no part in it, or zh_CN would fit just as well.
        QTest::newRow("other language falls back to ug_CN") << "en_CN"
                                                            << "rejected"
                                                            << "رەت قىلىنىدى";
        // There is no zh_TW table; the language part alone leads to zh_CN before ug_CN is
        // considered.
        QTest::newRow("zh in another country via the language") << "zh_TW"
                                                                << "بارلىق"
                                                                << "全部";
        QTest::newRow("no locale: the key") << ""
                                            << "rejected"
                                            << "rejected";
    }
    void lookup() {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Takes the whole name in one string, where setLocale takes language and country apart.
        t().setLocaleName(locale);
        QCOMPARE(kit::tr(key), expected);
    }

    void switchNotifiesOnceAndOnlyOnChange() {
        QObject view;
        QStringList rebuilt;
        // The view is the context of the connection. It dies with this test, so later switches on
        // the shared instance can't call a lambda that refers to a list already gone.
        t().onLocaleChanged(&view, [&] { rebuilt << kit::tr("بارلىق"); });
        QSignalSpy spy(&t(), &Translations::localeChanged);

        t().setLocale("zh", "CN");
        // Setting the locale that is already in force must stay silent, so the spy counts 1 after
        // two calls.
        t().setLocale("zh", "CN");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("zh_CN"));
        // The listener already sees the new locale's texts.
        QCOMPARE(rebuilt, QStringList{"全部"});

        t().setLocale("ug", "CN");
        // One more entry for one more change; under ug_CN the looked-up text is the same as its
        // key.
        QCOMPARE(rebuilt, (QStringList{"全部", "بارلىق"}));
    }

    void listenerEndsWithItsContext() {
        int calls = 0;
        {
            QObject view;
            t().onLocaleChanged(&view, [&] { ++calls; });
            t().setLocale("zh", "CN");
        }
        // The view is gone by now, so this change reaches no listener and calls stays at 1 from
        // the switch inside the block.
        t().setLocale("ug", "CN");
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "test_translations.moc"
