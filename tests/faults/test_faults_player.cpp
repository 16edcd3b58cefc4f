// The fault table of the player page: the playback signature that an episode with a signed
// address needs before it opens.

#include "fault_table.h"

#include "plugins/media_player/media_kit.h"
#include "providers/video_provider.h"
#include "screens/vlc/vlc_player_screen.h"

#include "service/catalogue_ids.h"

using faults::Branch;
using faults::Fault;
using faults::Row;
namespace ids = service::ids;

// Checks one request, the signature asked for when the player page opens on a signed title. Before
// the row sends, choose() fetches the title's detail and puts it in the shared
// CurrentPlayerController, where the player page expects it; pushing the page is then the whole of
// the send. The outcome is read from the stored "sign" setting and not from the page.
class FaultsPlayerTest : public faults::TableTest {
    Q_OBJECT

    // The title's detail as the detail page leaves it in the current-player state.
    void choose(qint64 titleId) {
        VideoProvider provider;
        // The provider is made by hand here, so its onInit() is called by hand too, before the
        // first request.
        provider.onInit();
        const kit::HttpReply reply =
            fixture::run(provider.getVideoDetail(QString::number(titleId)));
        auto current = kit::find<CurrentPlayerController>();
        // A reply that is no map is parsed as an empty object, so the data pointer is set in
        // either case.
        current->data = std::make_shared<VideoDetailEntity>(
            VideoDetailEntity::fromJson(reply.map() ? *reply.map() : kit::json::Json::object()));
        current->currentIndex = 1;
    }

    void buildRows() {
        faults::App* a = app.get();
        Row sign{QStringLiteral("player: getVideoSign (Play on a title whose episode is signed)"),
                 "/app_tv_v1/video/player_sign_status",
                 [this] {
                     // A signature left from an earlier run would satisfy the success test, which
                     // only asks for a stored text of more than 3 characters.
                     services::SettingsStore::instance().remove(QStringLiteral("sign"));
                     choose(ids::kMovieSigned);
                 },
                 [a] {
                     a->navigator().push(QStringLiteral("/vlc-player"));
                     a->frame();
                 },
                 [](Fault) { return Branch::Error; },
                 [] { return fixture::setting("sign").value_or(QStringLiteral("none")); },
                 std::nullopt,
                 [] { return fixture::setting("sign").value_or(QString()).size() > 3; },
                 true};
        // The signature's notices quote the reply itself.
        sign.errorText = QString();
        // The table takes a copy, so errorText has to be set before this.
        rows.push_back(sign);
    }

  private slots:
    void initTestCase() {
        // Set before the application is made, so that a player instance created later starts with
        // these arguments.
        media::setInstanceArguments({QStringLiteral("--no-audio")});
        app = std::make_unique<faults::App>(
            QStringList{"/", "/common-home", "/login", "/video-detail", "/vip-center"});
        buildRows();
    }
    void cleanupTestCase() {
        // The row captures the application's raw pointer, so it is cleared first.
        rows.clear();
        app.reset();
    }
};

QTEST_MAIN(FaultsPlayerTest)
#include "test_faults_player.moc"
