/*
 * Turns on-screen key presses into a search query and keeps the paged results in step with it. A
 * key passes through applyKey into query, then feed_ is asked for page 1; the feed's request is
 * getData, which calls feed_.load with the query as it stands at that moment. Scrolling goes to
 * the same feed, so keys and scrolling share its page, hasMore and loading state. The focus nodes
 * of the two switch buttons choose the keyboard by writing isT9 and keyboardType.
 */
#include "screens/search/search_screen_controller.h"

#include "providers/search_provider.h"

#include "kit/console.h"
#include "kit/registry.h"
#include "kit/task.h"

namespace {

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

// Every reply is reported as it comes, also one that a newer key has made stale; the report
// holds what it prints by value and touches no page.
QCoro::Task<kit::HttpReply> searchPageReported(std::shared_ptr<SearchProvider> provider,
                                               QString query, qint64 page) {
    // The provider pointer is a by-value parameter, so the coroutine frame keeps the provider
    // alive across the wait even if the controller has ended by then.
    kit::HttpReply reply = co_await provider->getSearch(query, page);
    kit::print(QStringLiteral("当前的分页  ") + QString::number(page) + QLatin1Char(' ') + query);
    co_return reply;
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

// applyKey compares against this exact text, so the keyboards have to send the same word; anything
// else would be appended to the query as letters.
const QString& SearchScreenController::spaceKey() {
    static const QString key = QStringLiteral("بوشلۇق");
    return key;
}

SearchScreenController::Feed::Settings SearchScreenController::feedSettings() {
    Feed::Settings s;
    s.pageSize = std::size_t(kPageSize);
    // The feed gets its pages through getData, which itself only calls feed_.load; the page number
    // is therefore chosen by the feed and not here.
    s.request = [this] { return getData(); };
    s.name = QStringLiteral("getData");
    s.firstPage = Feed::FirstPage::ReplaceList;
    s.inFlight = Feed::InFlight::Supersede;
    s.log = nullptr;
    s.onUnreadable = [] { kit::print(QStringLiteral("error happended")); };
    return s;
}

void SearchScreenController::onInit() {
    initFocusNodes();
    kit::spawn(getData(), QStringLiteral("getData"));
    // The focus highlight is always shown on the desktop; nothing to switch here.
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

void SearchScreenController::initFocusNodes() {
    // A gain that only gives the focus back (a page above closed) is no move onto the button.
    connect(t9ButtonFocus, &ui::FocusNode::focusChanged, this, [this](bool has, bool restored) {
        if (!has || restored) return;
        // isT9 changes before keyboardType, so whatever reacts to the new keyboard type at once
        // already reads the matching flag.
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
    // One UTF-16 unit goes at a time, so a vowel entered with its hamza takes two presses to
    // remove.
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
    // The query has to be set before feed_.first, because getData copies it when the request
    // starts.
    query.set(applyKey(query.value(), key));
    if (scrollController->hasClients()) {
        scrollController->animateTo(0, kScrollTopMs, ui::easingCurve(ui::ScrollCurve::Ease));
    }
    // Keys do not wait for a request in flight: each one asks for page 1 of its query at once.
    feed_.first();
}

void SearchScreenController::updateKeyboardType(const QString& name) {
    keyboardType.set(name);
}

void SearchScreenController::updateDetailKeyboard(const Ug9KeyGroup& group) {
    keyboardType.set(QStringLiteral("ug_9_detail"));
    detailKeyboard = group;
}

QCoro::Task<> SearchScreenController::getData() {
    // The query is copied into the request, so a key pressed during the wait does not change what
    // this request asks for or prints.
    return feed_.load([p = provider, asked = query.value()](qint64 page) {
        return searchPageReported(p, asked, page);
    });
}
