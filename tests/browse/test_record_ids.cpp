// Records without an id, in the favourites list and the watch history, against the program's
// own pages: Enter on such a card opens nothing and no request for an id of 0 goes out, while a
// record with an id beside it opens as usual.

#include "star_album_fixture.h"

#include "screens/user/collect_video_list_screen.h"
#include "screens/user/history_video_list_screen.h"

using star_album::BrowseApp;
using support::waitFor;

namespace {
const std::string kCollectList = "/app_tv_v1/user2/video_collection_list";
}  // namespace

class RecordIdsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<BrowseApp> app;

    // Every request so far that names an id of 0, as "path?query".
    QStringList zeroIds() const {
        QStringList out;
        for (const auto& r : app->svc->requests())
            for (const char* key : {"id", "vid", "pid"})
                if (r.queryValue(key) == std::string("0"))
                    out << fixture::q(r.path) + "?" + key + "=0";
        return out;
    }
    // Enter on the card whose node is given; the route on top afterwards.
    QString enterOn(MyFocusNode* node) {
        node->requestFocus();
        app->settle();
        app->key(Qt::Key_Return);
        app->settle();
        return BrowseApp::top()->bareName();
    }
    void saveRow(std::optional<qint64> vid, qint64 type, const QString& title) {
        VideosCompanion c;
        c.vid = Value<int64_t>::of(vid ? std::optional<int64_t>(*vid) : std::nullopt);
        c.type = Value<int64_t>::of(type);
        c.title = Value<QString>::of(title);
        c.createdAt = Value<QDateTime>::of(QDateTime::currentDateTime());
        fixture::run(app->db->saveVideo(c));
    }

  private slots:
    void initTestCase() { app = std::make_unique<BrowseApp>(); }
    void init() { QVERIFY(app->fresh()); }
    void cleanupTestCase() { app.reset(); }

    void favouritesWithoutIdOpenNothing() {
        app->login();
        app->svc->setReply(kCollectList, R"({"code":1,"msg":"","data":{"filter":[],"list":[)"
                                         R"({"title":"a star","item_type":"star"},)"
                                         R"({"title":"an album","item_type":"toplam"},)"
                                         R"({"title":"a film","item_type":"movie"},)"
                                         R"({"vid":8001,"title":"B","item_type":"toplam"}]}})");
        app->open(QStringLiteral("/collect"));
        auto* page = BrowseApp::topContent<CollectVideoList>();
        QVERIFY(page);
        auto c = page->controller();
        QVERIFY(waitFor([&] { return c->data().data.list1.size() == 4; }));
        app->frame();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(enterOn(c->getGridFocusNode(i)), QStringLiteral("/collect"));
        QVERIFY(support::waitIdle());
        QVERIFY2(zeroIds().isEmpty(), qPrintable(zeroIds().join(' ')));
        QCOMPARE(enterOn(c->getGridFocusNode(3)), QStringLiteral("/album-show"));
        QCOMPARE(BrowseApp::top()->parameter("id"), QStringLiteral("8001"));
    }

    void historyRowsWithoutIdOpenNothing() {
        saveRow(std::nullopt, 7, QStringLiteral("a star"));
        saveRow(std::nullopt, 8, QStringLiteral("an album"));
        saveRow(std::nullopt, 1, QStringLiteral("a film"));
        saveRow(8001, 8, QStringLiteral("B"));
        app->open(QStringLiteral("/history"));
        auto* page = BrowseApp::topContent<HistoryVideoList>();
        QVERIFY(page);
        auto c = page->controller();
        // Pages opened before may have written rows of their own: these four are looked for.
        auto rows = [&] {
            QList<int> withoutId;
            int withId = -1;
            for (int i = 0; i < int(c->data().size()); ++i) {
                const Video& row = c->data()[size_t(i)];
                if (!row.vid) withoutId << i;
                if (row.vid == 8001 && row.title == QStringLiteral("B")) withId = i;
            }
            return std::pair{withoutId, withId};
        };
        QVERIFY(waitFor([&] { return rows().first.size() == 3 && rows().second >= 0; }));
        app->frame();
        const auto [withoutId, withId] = rows();
        for (int i : withoutId)
            QCOMPARE(enterOn(c->getGridFocusNode(i)), QStringLiteral("/history"));
        QVERIFY(support::waitIdle());
        QVERIFY2(zeroIds().isEmpty(), qPrintable(zeroIds().join(' ')));
        QCOMPARE(enterOn(c->getGridFocusNode(withId)), QStringLiteral("/album-show"));
        QCOMPARE(BrowseApp::top()->parameter("id"), QStringLiteral("8001"));
    }
};

QTEST_MAIN(RecordIdsTest)
#include "test_record_ids.moc"
