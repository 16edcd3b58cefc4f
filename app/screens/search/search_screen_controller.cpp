#include "screens/search/search_screen_controller.h"

#include "providers/search_provider.h"

#include "kit/console.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "ui/screen_scale.h"

#include <cmath>

namespace {

using kit::print;

std::vector<std::pair<QString, QString>> makeHamzaMap() {
    return {
        {QStringLiteral("\u0626\u06D5"), QStringLiteral("\u06D5")},
        {QStringLiteral("\u0626\u0627"), QStringLiteral("\u0627")},
        {QStringLiteral("\u0626\u0649"), QStringLiteral("\u0649")},
        {QStringLiteral("\u0626\u06D0"), QStringLiteral("\u06D0")},
        {QStringLiteral("\u0626\u06C8"), QStringLiteral("\u06C8")},
        {QStringLiteral("\u0626\u06C6"), QStringLiteral("\u06C6")},
        {QStringLiteral("\u0626\u06C7"), QStringLiteral("\u06C7")},
        {QStringLiteral("\u0626\u0648"), QStringLiteral("\u0648")},
        {QString(), QStringLiteral(" ")},
    };
}

}  // namespace

SearchScreenController::SearchScreenController()
    : provider(kit::find<SearchProvider>()),
      hamzaMap(makeHamzaMap()),
      t9ButtonFocus(new ui::FocusNode(QStringLiteral("T9 كونۇپكا"), this)),
      fullKeyboardButtonFocus(new ui::FocusNode(QStringLiteral("پۈتۈن كونۇپكا"), this)),
      scrollController(new ui::ScrollController(this)),
      results(emptyResults()) {}

SearchScreenController::~SearchScreenController() = default;

SearchEntity SearchScreenController::emptyResults() {
    SearchEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

const QString& SearchScreenController::spaceKey() {
    static const QString key = QStringLiteral("بوشلۇق");
    return key;
}

void SearchScreenController::onInit() {
    initFocusNodes();
    kit::spawn(getData(), QStringLiteral("getData"));
    // The focus highlight is always shown on the desktop; nothing to switch here.
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            &SearchScreenController::onScroll);
}

void SearchScreenController::initFocusNodes() {
    // A gain that only gives the focus back (a page above closed) is no move onto the button.
    connect(t9ButtonFocus, &ui::FocusNode::focusChanged, this, [this](bool has, bool restored) {
        if (!has || restored) return;
        isT9.set(true);
        keyboardType.set(QStringLiteral("ug_9"));
    });
    connect(fullKeyboardButtonFocus, &ui::FocusNode::focusChanged, this,
            [this](bool has, bool restored) {
                if (!has || restored) return;
                isT9.set(false);
                keyboardType.set(QStringLiteral("ug_32"));
            });
}

QString SearchScreenController::applyKey(const QString& current, const QString& key) const {
    if (key == QLatin1String("123")) return current;
    if (key == QLatin1String("delete")) return current.isEmpty() ? current : current.chopped(1);
    if (key == spaceKey()) return current + QLatin1Char(' ');
    const bool inWord = !current.isEmpty() && !current.endsWith(QLatin1Char(' '));
    if (inWord) {
        for (const auto& [hamza, bare] : hamzaMap) {
            if (hamza == key) return current + bare;
        }
    }
    return current + key;
}

void SearchScreenController::processKeyEvent(const QString& key) {
    query.set(applyKey(query.value(), key));
    page = 1;
    if (scrollController->hasClients()) {
        scrollController->animateTo(0, kScrollTopMs, ui::easingCurve(ui::ScrollCurve::Ease));
    }
    kit::spawn(getData(), QStringLiteral("getData"));
}

void SearchScreenController::updateKeyboardType(const QString& name) {
    keyboardType.set(name);
}

void SearchScreenController::updateDetailKeyboard(const Ug9KeyGroup& group) {
    keyboardType.set(QStringLiteral("ug_9_detail"));
    detailKeyboard = group;
}

void SearchScreenController::onScroll() {
    if (!scrollController->hasClients()) return;
    const double distance =
        std::abs(scrollController->maxScrollExtent() - scrollController->offset());
    if (distance < ui::w(kLoadMoreDistance) && hasMore && !loading) {
        loading = true;
        page += 1;
        kit::spawn(getData(), QStringLiteral("getData"));
    }
}

QCoro::Task<> SearchScreenController::getData() {
    loading = true;
    const qint64 askedPage = page;
    const QString askedQuery = query.value();
    const kit::Latest::Ticket ticket = requests_.next();
    auto searchProvider = provider;

    // A failure of the newest request ends it; a further page steps back so that a later
    // scroll asks for it again.
    auto failed = [this, askedPage] {
        loading = false;
        if (askedPage > 1 && page == askedPage) page = askedPage - 1;
    };

    // The page's own reply, superseded or not; only the newest one is applied.
    std::optional<kit::HttpReply> answer;
    try {
        answer = co_await kit::guarded(this, searchProvider->getSearch(askedQuery, askedPage));
    } catch (...) {
        if (requests_.isCurrent(ticket)) failed();
        throw;
    }
    if (!answer) co_return;
    print(QStringLiteral("当前的分页  ") + QString::number(askedPage) + QLatin1Char(' ') +
          askedQuery);
    if (!requests_.isCurrent(ticket)) co_return;  // an older query or a superseded page
    const kit::HttpReply& reply = *answer;
    if (!reply.isOk() || !reply.hasCode(1) || !reply.map()) {
        failed();
        co_return;
    }
    auto parsed = kit::json::tryParse<SearchEntity>(*reply.map());
    if (!parsed) {
        print(QStringLiteral("error happended"));
        failed();
        co_return;
    }
    const std::vector<SearchListItem>& received = parsed->data.list;
    results.update([&](SearchEntity& shown) {
        if (askedPage == 1) shown.data.list.clear();
        shown.data.list.insert(shown.data.list.end(), received.begin(), received.end());
    });
    hasMore = int(received.size()) >= kPageSize;
    loading = false;
}
