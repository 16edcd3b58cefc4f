// The focus tree: candidates and their order, attachment, scopes and their histories across
// routes, the timing of focus-change notifications, keys and clicks.

#include "focus_fixture.h"
#include "ui/focus/traversal_policy.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

using fixture::App;
using fixture::Card;
using fixture::labels;
using fixture::Nodes;
using fixture::primaryLabel;
using fixture::route;
using ui::FocusManager;
using ui::FocusNode;
using ui::FocusScopeNode;

namespace {

// A page of cards in one row, 100 x 100 with 20 between them, at y = 100.
struct RowPage : QWidget {
    RowPage(Nodes& nodes, const QStringList& names) {
        int x = 20;
        for (const QString& n : names) {
            auto* c = new Card(nodes[n], QSize(100, 100), this);
            c->move(x, 100);
            cards.append(c);
            x += 120;
        }
    }
    QList<Card*> cards;
};

// Holds a nested scope of its own, as a dialog layout with a scope does.
struct ScopedBox : QWidget {
    ScopedBox(FocusScopeNode* scope, QWidget* parent) : QWidget(parent), attachment(this, scope) {}
    ui::FocusAttachment attachment;
};

// Records what it was asked and moves nothing.
struct RecordingPolicy : ui::TraversalPolicy {
    bool inDirection(FocusNode* current, ui::TraversalDirection d) override {
        calls << qMakePair(current ? current->debugLabel() : QString(), d);
        return false;
    }
    QList<QPair<QString, ui::TraversalDirection>> calls;
};

struct Event {
    QString node;
    bool focused;
    QString primaryThen;
    bool operator==(const Event& o) const {
        return node == o.node && focused == o.focused && primaryThen == o.primaryThen;
    }
};
}  // namespace

Q_DECLARE_METATYPE(Qt::Key)

class FocusTest : public QObject {
    Q_OBJECT

  private slots:
    void candidatesInTreeOrder() {
        Nodes nodes;
        FocusScopeNode nested(QStringLiteral("nested"));
        ui::ScrollView* list = nullptr;
        QWidget* hiddenBox = nullptr;
        App app({route("/", [&] {
            auto* page = new QWidget;
            auto* a = new Card(nodes["a"], QSize(50, 50), page);
            a->move(0, 0);
            hiddenBox = new QWidget(page);
            new Card(nodes["hidden"], QSize(50, 50), hiddenBox);
            hiddenBox->hide();
            nodes["disabled"]->setCanRequestFocus(false);
            new Card(nodes["disabled"], QSize(50, 50), page);
            nodes["skipped"]->setSkipTraversal(true);
            new Card(nodes["skipped"], QSize(50, 50), page);
            auto* box = new ScopedBox(&nested, page);
            new Card(nodes["n1"], QSize(50, 50), box);
            new Card(nodes["n2"], QSize(50, 50), box);
            list = new ui::ScrollView(ui::AxisDirection::Down, page);
            list->setGeometry(600, 0, 200, 200);
            list->setCacheExtent(0);
            list->setItemBuilder([](int, double) { return 100.0; },
                                 [&nodes](int i) {
                                     return new Card(nodes[QString("item %1").arg(i)],
                                                     QSize(100, 100));
                                 });
            list->setItemCount(10);
            new Card(nodes["z"], QSize(50, 50), page);
            return page;
        })});
        app.start();
        FocusScopeNode* scope = FocusManager::instance().topScope();
        QVERIFY(scope);
        QCOMPARE(labels(scope->traversalDescendants()),
                 QStringList({"a", "n1", "n2", "item 0", "item 1", "z"}));

        // Items outside the built range are gone and are no candidates; items built again later
        // take their place in index order, whatever order they were built in.
        list->jumpTo(450);
        App::settle();
        QCOMPARE(labels(scope->traversalDescendants()),
                 QStringList({"a", "n1", "n2", "item 4", "item 5", "item 6", "z"}));
        QVERIFY(!nodes["item 0"]->isAttached());
        list->jumpTo(250);
        App::settle();
        QCOMPARE(labels(scope->traversalDescendants()),
                 QStringList({"a", "n1", "n2", "item 2", "item 3", "item 4", "z"}));

        // The candidates' description matches what the nodes say of themselves.
        static_cast<Card*>(list->itemWidget(3))->setPaintScale(0.97);
        const std::vector<ui::Candidate> cands = ui::collectCandidates(scope);
        QCOMPARE(int(cands.size()), 7);
        for (const ui::Candidate& c : cands) {
            QCOMPARE(c.rect, c.node->rect());
            QCOMPARE(c.scroll, static_cast<const void*>(ui::scrollViewOf(c.node)));
        }
        QCOMPARE(cands[4].rect.width(), 97.0);
        QVERIFY(cands[4].scroll && !cands[4].scrollAtEdge);

        hiddenBox->show();
        QCOMPARE(labels(scope->traversalDescendants()).mid(0, 2), QStringList({"a", "hidden"}));
        // A scope that cannot take the focus has no candidates.
        nested.setCanRequestFocus(false);
        QVERIFY(!labels(scope->traversalDescendants()).contains("n1"));
    }

    void attachmentDecidesWhatCanTakeTheFocus() {
        Nodes nodes;
        QWidget* page = nullptr;
        App app({route("/", [&] {
            page = new RowPage(nodes, {"a", "b"});
            return page;
        })});
        app.start();
        QCOMPARE(primaryLabel(), QString("route /"));

        // A node no view carries ignores focus requests.
        nodes["loose"]->requestFocus();
        QCOMPARE(primaryLabel(), QString("route /"));

        nodes["a"]->requestFocus();
        QVERIFY(nodes["a"]->hasPrimaryFocus());
        App::settle();

        // The same node carried by a new view in the same event keeps the focus (a rebuilt view).
        auto* old = static_cast<RowPage*>(page)->cards[0];
        delete old;
        auto* again = new Card(nodes["a"], QSize(100, 100), page);
        again->show();
        App::settle();
        QCOMPARE(primaryLabel(), QString("a"));
        QVERIFY(nodes["a"]->hasFocus());

        // A view that goes for good hands the focus to its scope and leaves the history.
        QSignalSpy lost(nodes["a"], &FocusNode::focusChanged);
        delete again;
        QCOMPARE(primaryLabel(), QString("a"));  // decided at the end of the event
        App::settle();
        QCOMPARE(primaryLabel(), QString("route /"));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.at(0).at(0).toBool(), false);
        QVERIFY(!FocusManager::instance().topScope()->history().contains(nodes["a"]));

        // Hiding counts as going.
        nodes["b"]->requestFocus();
        App::settle();
        static_cast<RowPage*>(page)->cards[1]->hide();
        App::settle();
        QCOMPARE(primaryLabel(), QString("route /"));
        QVERIFY(FocusManager::instance().topScope()->focusedChild() == nullptr);
    }

    void scopeRequestGoesToItsFocusedChildOrFirstNode() {
        Nodes nodes;
        FocusScopeNode inner(QStringLiteral("inner"));
        App app({route("/", [&] {
            auto* page = new RowPage(nodes, {"a"});
            auto* box = new ScopedBox(&inner, page);
            box->setGeometry(0, 300, 600, 200);
            for (int i = 0; i < 2; ++i) new Card(nodes[QString("in%1").arg(i)], QSize(50, 50), box);
            return page;
        })});
        app.start();
        inner.requestFocus();
        QCOMPARE(primaryLabel(), QString("in0"));
        QVERIFY(inner.hasFocus());
        nodes["in1"]->requestFocus();
        nodes["a"]->requestFocus();
        QVERIFY(!inner.hasFocus());
        inner.requestFocus();
        QCOMPARE(primaryLabel(), QString("in1"));
    }

    void historyRestoredWhenTheRouteAboveGoes() {
        Nodes nodes;
        QWidget* home = nullptr;
        App app({route("/",
                       [&] {
                           return home = new RowPage(nodes, {"a", "b"});
                       }),
                 route("/second", [&] {
                     return new RowPage(nodes, {"s1", "s2"});
                 })});
        app.start();
        nodes["a"]->requestFocus();
        nodes["b"]->requestFocus();
        App::settle();

        // A dialog route: its scope takes the focus; the route below keeps its widgets.
        app.nav->showDialog(new RowPage(nodes, {"d"}));
        FocusScopeNode* dialogScope = FocusManager::instance().topScope();
        QCOMPARE(FocusManager::instance().primaryFocus(), dialogScope);
        QVERIFY(!nodes["b"]->hasFocus());
        nodes["d"]->requestFocus();
        QVERIFY(home->isVisible());
        QVERIFY(nodes["b"]->isAttached());
        App::settle();
        app.nav->back();
        App::settle();
        QCOMPARE(primaryLabel(), QString("b"));

        // A covering page whose focus moved inside, popped.
        app.nav->push("/second");
        App::settle();
        nodes["s2"]->requestFocus();
        App::settle();
        QVERIFY(!nodes["b"]->hasFocus());
        app.key(Qt::Key_Escape);
        App::settle();
        QCOMPARE(app.nav->stack().size(), 1);
        QCOMPARE(primaryLabel(), QString("b"));
        QVERIFY(nodes["b"]->hasFocus());

        // A request inside the covered route waits for the route above to go.
        app.nav->showDialog(new RowPage(nodes, {"d3"}));
        nodes["d3"]->requestFocus();
        nodes["a"]->requestFocus();
        QCOMPARE(primaryLabel(), QString("d3"));
        app.nav->back();
        App::settle();
        QCOMPARE(primaryLabel(), QString("a"));
        nodes["b"]->requestFocus();

        // A covering page removed from under a dialog: nothing changes for the top route.
        kit::Route* second = app.nav->push("/second");
        app.nav->showDialog(new RowPage(nodes, {"d2"}));
        nodes["d2"]->requestFocus();
        app.nav->removeRoute(second);
        App::settle();
        QCOMPARE(primaryLabel(), QString("d2"));
        app.nav->back();
        App::settle();
        QCOMPARE(primaryLabel(), QString("b"));
    }

    // A gain that only gives the focus back as the route above closes says so; a request in the
    // same event makes it a gain like any other.
    void focusGivenBackIsARestore_data() {
        QTest::addColumn<QString>("requestAfterClose");
        QTest::addColumn<QStringList>("gains");  // node:restored
        QTest::newRow("nothing requested") << QString() << QStringList{"a:1"};
        QTest::newRow("another node requested") << QString("b") << QStringList{"b:0"};
        QTest::newRow("the same node requested") << QString("a") << QStringList{"a:0"};
    }
    void focusGivenBackIsARestore() {
        QFETCH(QString, requestAfterClose);
        QFETCH(QStringList, gains);
        Nodes nodes;
        App app({route("/", [&] { return new RowPage(nodes, {"a", "b"}); })});
        app.start();
        QStringList seen;
        for (const QString& n : QStringList{"a", "b"}) {
            connect(nodes[n], &FocusNode::focusChanged, this, [&seen, n](bool f, bool restored) {
                if (f) seen << n + u':' + QString::number(restored);
            });
        }
        nodes["a"]->requestFocus();
        App::settle();
        QCOMPARE(seen, QStringList{"a:0"});

        app.nav->showDialog(new RowPage(nodes, {"d"}));
        nodes["d"]->requestFocus();
        App::settle();
        seen.clear();
        app.nav->back();
        if (!requestAfterClose.isEmpty()) nodes[requestAfterClose]->requestFocus();
        App::settle();
        QCOMPARE(seen, gains);

        // Moves after the restore are requests again.
        seen.clear();
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Left);
        App::settle();
        QCOMPARE(seen, (QStringList{"b:0", "a:0"}).mid(requestAfterClose == "b" ? 1 : 0));
    }

    void notificationsAfterTheEventBeforeTheNextKey() {
        Nodes nodes;
        App app({route("/", [&] { return new RowPage(nodes, {"a", "b", "c"}); })});
        app.start();
        nodes["a"]->requestFocus();
        App::settle();
        QList<Event> events;
        for (const QString& n : QStringList{"a", "b", "c"}) {
            connect(nodes[n], &FocusNode::focusChanged, this, [&events, n](bool f) {
                events.append({n, f, primaryLabel()});
            });
        }

        app.press(Qt::Key_Right);
        // State at once, listeners later.
        QCOMPARE(primaryLabel(), QString("b"));
        QVERIFY(nodes["b"]->hasFocus());
        QVERIFY(events.isEmpty());

        // The next key, before the event loop ran: b's listener still saw b as the focus.
        app.press(Qt::Key_Right);
        QCOMPARE(events, QList<Event>({{"a", false, "b"}, {"b", true, "b"}}));
        App::settle();
        QCOMPARE(events.mid(2), QList<Event>({{"b", false, "c"}, {"c", true, "c"}}));

        // Only the net change of one event is reported.
        events.clear();
        nodes["a"]->requestFocus();
        nodes["c"]->requestFocus();
        App::settle();
        QVERIFY(events.isEmpty());
    }

    void activationKeys_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << Qt::Key_Return << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << Qt::Key_Enter << int(Qt::KeypadModifier);
        QTest::newRow("Space") << Qt::Key_Space << int(Qt::NoModifier);
        QTest::newRow("Select") << Qt::Key_Select << int(Qt::NoModifier);
    }
    void activationKeys() {
        QFETCH(Qt::Key, key);
        QFETCH(int, modifiers);
        Nodes nodes;
        RowPage* page = nullptr;
        App app({route("/", [&] { return page = new RowPage(nodes, {"a", "b"}); })});
        app.start();
        app.key(key, Qt::KeyboardModifiers(modifiers));  // nothing focused: nothing runs
        nodes["b"]->requestFocus();
        app.key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(page->cards[0]->activations, 0);
        QCOMPARE(page->cards[1]->activations, 1);
        nodes["b"]->setCanRequestFocus(false);
        QVERIFY(!nodes["b"]->activate());
    }

    void tabFollowsTreeOrderAndWraps() {
        Nodes nodes;
        App app({route("/", [&] {
            // Tree order, not geometry: c stands left of a.
            auto* page = new RowPage(nodes, {"a", "b", "c"});
            page->cards[2]->move(0, 400);
            return page;
        })});
        app.start();
        QStringList seen;
        using Press = std::pair<Qt::Key, Qt::KeyboardModifiers>;
        const Press tab{Qt::Key_Tab, Qt::NoModifier}, backtab{Qt::Key_Backtab, Qt::ShiftModifier};
        for (const Press& p : {tab, tab, tab, tab, backtab, backtab}) {
            app.key(p.first, p.second);
            seen << primaryLabel();
        }
        QCOMPARE(seen, QStringList({"a", "b", "c", "a", "c", "b"}));
        // Qt's own Tab chain never saw the key: its focus stays on the root.
        QCOMPARE(QApplication::focusWidget(), app.root.get());
    }

    void backKeysAskTheTopRoute() {
        Nodes nodes;
        App app({route("/", [&] { return new RowPage(nodes, {"a"}); }),
                 route("/second", [&] { return new RowPage(nodes, {"s"}); })});
        app.start();
        for (int way = 0; way < 3; ++way) {
            app.nav->push("/second");
            App::settle();
            if (way == 0) app.key(Qt::Key_Escape);
            if (way == 1) app.key(Qt::Key_Back);
            if (way == 2) QTest::mouseClick(app.nav->current()->content(), Qt::BackButton);
            App::settle();
            QCOMPARE(app.nav->stack().size(), 1);
        }
        // The guard decides.
        kit::Route* guarded = app.nav->push("/second");
        guarded->setBackGuard([]() -> QCoro::Task<bool> { co_return false; });
        app.key(Qt::Key_Escape);
        App::settle();
        QCOMPARE(app.nav->current(), guarded);
    }

    void clickActivatesWithoutMovingTheFocus() {
        Nodes nodes;
        RowPage* page = nullptr;
        App app({route("/", [&] { return page = new RowPage(nodes, {"a", "b", "c"}); })});
        app.start();
        nodes["a"]->requestFocus();
        QTest::mouseClick(page->cards[1], Qt::LeftButton);
        QCOMPARE(page->cards[1]->activations, 1);
        QCOMPARE(primaryLabel(), QString("a"));
        nodes["c"]->setCanRequestFocus(false);
        QTest::mouseClick(page->cards[2], Qt::LeftButton);
        QCOMPARE(page->cards[2]->activations, 0);
    }

    void directionalKeyOnAnEmptyScopeGoesToTheGroupInside() {
        Nodes nodes;
        auto policy = std::make_shared<RecordingPolicy>();
        App app({route("/", [&] {
            auto* page = new RowPage(nodes, {"a"});
            auto* group = new QWidget(page);
            group->setGeometry(0, 300, 400, 200);
            new Card(nodes["g"], QSize(50, 50), group);
            ui::setTraversalGroup(group, policy);
            return page;
        })});
        app.start();
        app.key(Qt::Key_Down);
        QCOMPARE(policy->calls.size(), 1);
        QCOMPARE(policy->calls[0].first, QString("route /"));
        QCOMPARE(policy->calls[0].second, ui::TraversalDirection::Down);
        // Outside the group the standard traversal answers.
        auto& fm = FocusManager::instance();
        QCOMPARE(fm.policyFor(nodes["g"]).get(), policy.get());
        QCOMPARE(fm.policyFor(nodes["a"]).get(),
                 static_cast<ui::TraversalPolicy*>(&fm.standardPolicy()));
    }

    // The first arrow key of a page with nothing focused: a back button at the top is passed
    // over while the page has anything else, whatever lies first in the direction, and taken
    // when it is all there is; a page's entry wins over both.
    void theFirstKeyPassesOverWhatIsReachedFromTheContent_data() {
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("focused");
        QTest::newRow("a tab below it") << QStringList{"tab"} << QString() << "tab";
        QTest::newRow("back alone") << QStringList{} << QString() << "back";
        QTest::newRow("the entry") << QStringList{"tab", "card"} << "card"
                                   << "card";
    }
    void theFirstKeyPassesOverWhatIsReachedFromTheContent() {
        QFETCH(QStringList, cards);
        QFETCH(QString, entry);
        QFETCH(QString, focused);
        Nodes nodes;
        App app({route("/", [&] {
            auto* page = new RowPage(nodes, cards);
            // Above and left of every card, as a page's back button stands.
            auto* back = new Card(nodes["back"], QSize(80, 40), page);
            back->move(0, 0);
            nodes["back"]->setReachedFromContent(true);
            for (int i = 0; i < int(page->cards.size()); ++i)
                page->cards[i]->move(20, 100 + 120 * i);
            if (!entry.isEmpty()) ui::setEntryFocus(page, [&nodes, entry] { return nodes[entry]; });
            return page;
        })});
        app.start();
        QVERIFY(FocusManager::instance().primaryFocus()->isScope());
        app.key(Qt::Key_Down);
        QCOMPARE(primaryLabel(), focused);
    }

    void nestedStackTakesTheBackRequestFirst() {
        Nodes nodes;
        kit::Navigator* inner = nullptr;
        App app({route("/", [&] { return new RowPage(nodes, {"a"}); }), route("/frame", [&] {
                     auto* page = new QWidget;
                     inner = new kit::Navigator(page);
                     inner->setHost(page);
                     inner->setRoutes({route("/", [&] { return new RowPage(nodes, {"i1"}); }),
                                       route("/more", [&] { return new RowPage(nodes, {"i2"}); })});
                     FocusManager::instance().addNavigator(inner);
                     inner->start("/");
                     return page;
                 })});
        app.start();
        app.nav->push("/frame");
        App::settle();
        inner->push("/more");
        App::settle();
        nodes["i2"]->requestFocus();
        app.key(Qt::Key_Escape);
        App::settle();
        QCOMPARE(inner->stack().size(), 1);
        QCOMPARE(app.nav->stack().size(), 2);
        nodes["i1"]->requestFocus();
        app.key(Qt::Key_Escape);
        App::settle();
        QCOMPARE(app.nav->stack().size(), 1);
    }
};

QTEST_MAIN(FocusTest)
#include "test_focus.moc"
