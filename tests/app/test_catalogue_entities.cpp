// Every reply the local content service sends parses into its entity, and the catalogue holds
// what the screens rely on, read through the real providers and entities.

#include "../providers/provider_fixture.h"

#include "models/album_list_entity.h"
#include "models/album_show_entity.h"
#include "models/all_entity.h"
#include "models/app_update_entity.h"
#include "models/cartoon_home_entity.h"
#include "models/collect_list_entity.h"
#include "models/comment_list_entity.h"
#include "models/home_recommand_entity.h"
#include "models/home_recommand_load_more.h"
#include "models/home_top_title_entity.h"
#include "models/hot_entity.h"
#include "models/movie_home_entity.h"
#include "models/music_home_entity.h"
#include "models/opera_home_entity.h"
#include "models/pay_qr_code.h"
#include "models/program_home_entity.h"
#include "models/search_entity.h"
#include "models/star_list_entity.h"
#include "models/star_show_entity.h"
#include "models/user_help_entity.h"
#include "models/video_detail_entity.h"
#include "models/vip_list_entity.h"
#include "providers/album_provider.h"
#include "providers/all_category_provider.h"
#include "providers/collect_provider.h"
#include "providers/home_cache_provider.h"
#include "providers/hot_provider.h"
#include "providers/recommand_provider.h"
#include "providers/search_provider.h"
#include "providers/star_provider.h"
#include "providers/user_provider.h"
#include "providers/video_provider.h"
#include "providers/vip_provider.h"
#include "service/catalogue_ids.h"

#include <QApplication>
#include <QTest>

namespace {

// Reads a body that has already been taken out of its reply. A body that does not parse only logs
// the error and gives a default-built entity, so the failure shows up in the caller's own checks
// on the contents, not here.
template <class E>
E parsedJson(const kit::json::Json& body) {
    auto parsed = kit::json::tryParse<E>(body);
    if (!parsed) qWarning() << parsed.error->message();
    return parsed ? *parsed : E{};
}

// Reads a whole reply and keeps failure apart from an empty entity: a bad status, a body that is
// not a JSON map and a map that does not parse each log their reason and give nullopt. A bare
// QVERIFY on the result therefore checks all three.
template <class E>
std::optional<E> parsed(const kit::HttpReply& reply) {
    // The map has to be tested before it is dereferenced below. The status text is logged because
    // there may be no body to report.
    if (!reply.isOk() || !reply.map()) {
        qWarning() << "no JSON reply:" << reply.statusText;
        return std::nullopt;
    }
    auto result = kit::json::tryParse<E>(*reply.map());
    if (!result) {
        qWarning() << result.error->message();
        return std::nullopt;
    }
    return *result;
}

}  // namespace

class CatalogueEntitiesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Declared after the directory, so it is destroyed first and the directory outlives it.
    fixture::Service svc;

    // Puts a newly made provider in the registry on each call, so a test that needs several calls
    // on one instance must hold the pointer, as homeFeeds() does.
    template <class P>
    std::shared_ptr<P> provider() {
        return kit::Registry::instance().putNew<P>();
    }

  private slots:
    // Runs once, so all the tests share one service and one login. The order matters: the settings
    // must be fresh before the login is written into them, and the token is asked of a service
    // that is already started.
    void initTestCase() {
        fixture::freshSettings(dir);
        svc.start();
        kit::Registry::instance().reset();
        fixture::setSetting("auth", fixture::q(svc->validToken()));
        fixture::setSetting("isLogin", true);
    }

    // The home provider's calls end in a bare JSON body, hence parsedJson. Page 1 is read as the
    // full entity with its slider, while pages 2 and 3 go through the load-more entity.
    void homeFeeds() {
        auto home = provider<HomeCacheProvider>();
        const auto tabs = parsedJson<HomeTopTitleEntity>(fixture::run(home->getTopCategory()));
        QVERIFY(tabs.data.navbar.size() >= 6);
        // Recommended pages of exactly 60, then a short one.
        const auto page1 = parsedJson<HomeRecommandEntity>(fixture::run(home->getRecommand(1)));
        QCOMPARE(page1.data.recommendForyou.size(), size_t(60));
        QVERIFY(!page1.data.slider.empty());
        const auto page2 = parsedJson<HomeRecommandLoadMore>(fixture::run(home->getRecommand(2)));
        QCOMPARE(page2.data.recommendForyou.size(), size_t(60));
        const auto page3 = parsedJson<HomeRecommandLoadMore>(fixture::run(home->getRecommand(3)));
        // Together with the next check this wants 1 to 59 items: short of a full page of 60, yet
        // not empty.
        QVERIFY(page3.data.recommendForyou.size() < 60);
        QVERIFY(!page3.data.recommendForyou.empty());
        QVERIFY(!parsedJson<MovieHomeEntity>(fixture::run(home->getMovie(1)))
                     .data.recommendForyou.empty());
        // From here on only the reply's code is checked, so a feed without items would pass,
        // unlike the movie feed above.
        QVERIFY(parsedJson<OperaHomeEntity>(fixture::run(home->getOpera(1))).code == 1);
        QVERIFY(parsedJson<CartoonHomeEntity>(fixture::run(home->getCartoon(1))).code == 1);
        QVERIFY(parsedJson<ProgramHomeEntity>(fixture::run(home->getProgramma(1))).code == 1);
        QVERIFY(parsedJson<MusicHomeEntity>(fixture::run(home->getMusic(1))).code == 1);
    }

    void detailAndComments() {
        auto video = provider<VideoProvider>();
        const auto series = parsed<VideoDetailEntity>(
            fixture::run(video->getVideoDetail(QString::number(service::ids::kSeries45))));
        QVERIFY(series);
        // Guards the loop below too: with no episodes both flags would stay false for a less
        // obvious reason.
        QVERIFY(series->data.view.childList.size() >= 45);
        bool limited = false, signedUrl = false;
        // Each flag stays set once an episode has set it, so one episode of each kind is enough
        // and they need not be the same one. An episode of type 1 without a free time does not
        // count as limited.
        for (const ChildList& e : series->data.view.childList) {
            limited = limited || (e.typeIs(1) && e.freeTime);
            signedUrl = signedUrl || e.itemPlayer == 2;
        }
        QVERIFY(limited);
        QVERIFY(signedUrl);
        const auto comments = parsed<CommentListEntity>(
            fixture::run(video->getCommentList(QString::number(service::ids::kSeries45), 1)));
        // Only the parse is checked; a reply with no comments in it passes.
        QVERIFY(comments);
    }

    // Each line passes on a good status, a JSON map and a successful parse. No list is counted, so
    // an empty one passes here.
    void lists() {
        QVERIFY(parsed<HotEntity>(fixture::run(provider<HotProvider>()->getHotList("week", 2, 1))));
        QVERIFY(parsed<StarListEntity>(fixture::run(provider<StarProvider>()->getStarList(1))));
        QVERIFY(parsed<StarShowEntity>(fixture::run(
            provider<StarProvider>()->getStarShow(QString::number(service::ids::kStarMany), 1))));
        QVERIFY(parsed<AlbumListEntity>(fixture::run(provider<AlbumProvider>()->getAlbum(1))));
        QVERIFY(parsed<AlbumShowEntity>(fixture::run(provider<AlbumProvider>()->getAlbumDetail(
            QString::number(service::ids::kAlbumMany), 1))));
        QVERIFY(parsed<SearchEntity>(fixture::run(provider<SearchProvider>()->getSearch("a", 1))));
        QVERIFY(parsed<AllEntity>(fixture::run(
            provider<AllCategoryProvider>()->getAllList(1, 2, "0", "0", "0", "0", "0"))));
        QVERIFY(parsed<CollectListEntity>(
            fixture::run(provider<CollectProvider>()->collectVideoList(0, 1))));
    }

    // Follows a purchase through: the first plan's id and price ask for the QR code, its reply
    // gives the order number, and that number is polled until the order is paid. Each QVERIFY
    // returns on failure, so later steps can rely on what earlier ones checked.
    void accountAndMembership() {
        QVERIFY(parsed<UserHelpEntity>(fixture::run(provider<UserProvider>()->getUserHelp())));
        QVERIFY(parsed<AppUpdateEntity>(
            fixture::run(provider<RecommandProvider>()->updateMacWindowsApp())));
        auto vip = provider<VipProvider>();
        const auto plans = parsed<VipListEntity>(fixture::run(vip->getVipInfo()));
        QVERIFY(plans);
        QVERIFY(!plans->data.list1.empty());
        // Refers into the parsed plans, which must stay alive while it is used. The check above is
        // needed because front() on an empty list is undefined.
        const VipPlanItem& plan = plans->data.list1.front();
        const auto qr = parsed<PayQRCode>(
            fixture::run(vip->getQRCode(plan.id.value_or(0), plan.price.value_or(""))));
        QVERIFY(qr);
        // Must hold before the loop, which dereferences the order number on every poll.
        QVERIFY(qr->data.outTradeNo);
        // The order becomes paid after a few polls.
        int polls = 0;
        bool paid = false;
        // Stops at the first reply with code 1 or after ten polls, whichever comes first, so an
        // order that never gets paid fails the test instead of hanging it.
        while (!paid && polls < 10) {
            ++polls;
            paid = fixture::run(vip->getOrderQuery(*qr->data.outTradeNo)).hasCode(1);
        }
        QVERIFY(paid);
        // The first poll must not report the order as paid already; success has to come on poll 2
        // to 10.
        QVERIFY(polls > 1);
    }
};

QTEST_MAIN(CatalogueEntitiesTest)
#include "test_catalogue_entities.moc"
