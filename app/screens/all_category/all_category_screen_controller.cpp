/*
 * Keeps the category page's state between visits: the filters in force, the loaded reply and the
 * results' focus nodes. A click on a filter entry changes one value and restarts the feed, whose
 * request sends all filters with the page asked for. A first page gets the type row added, then
 * the list scrolls to the top and the first result takes the focus. Scrolling drives the further
 * pages. A companion object starts the first load shortly after it is set up and clears the state
 * when it closes.
 */
#include "screens/all_category/all_category_screen_controller.h"

#include "providers/all_category_provider.h"
#include "tools/first_focus.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QRegularExpression>

AllCategoryScreenController::AllCategoryScreenController()
    : scrollController(new ui::ScrollController(this)),
      gridScrollController(new ui::ScrollController(this)),
      data(emptyReply()),
      provider_(kit::find<AllCategoryProvider>()) {}

AllCategoryScreenController::~AllCategoryScreenController() = default;

// A successful reply without titles or filter rows, used before the first load and again after a
// visit.
AllEntity AllCategoryScreenController::emptyReply() {
    AllEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

AllCategoryScreenController::Feed::Settings AllCategoryScreenController::feedSettings() {
    Feed::Settings s;
    s.pageSize = kPageSize;
    s.request = [this] { return getDate(); };
    s.name = QStringLiteral("getDate");
    s.firstPage = Feed::FirstPage::Replace;
    // A newer load replaces one still running, so a reply for filters the viewer has since changed
    // does not land in the list.
    s.inFlight = Feed::InFlight::Supersede;
    // The grid's rows are tall: the next page is asked for well before the end.
    s.nearEnd = 400;
    s.nearEndScaledBy = paged_feed::ScaledBy::Height;
    s.log = nullptr;
    s.onFirstPage = [this](AllEntity& reply) { addFirstRow(reply); };
    s.onLoaded = [this](qint64 loaded) {
        // Further pages leave the scroll position and the focus where the viewer has them.
        if (loaded != 1) return;
        if (scrollController->hasClients()) {
            scrollController->animateTo(0, 300, ui::easingCurve(ui::ScrollCurve::Ease));
        }
        focusAfterNextFrame(this, [this] { return getResultFocusNode(0); });
    };
    return s;
}

void AllCategoryScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            [this] { feed_.scrolled(*scrollController); });
}

// The starting choice: type 2, the first entry of the type row, and "0" for the other five
// filters.
void AllCategoryScreenController::clearAll() {
    page = 1;
    showFilters.set(true);
    type.set(2);
    for (kit::Rx<QString>* f : {&catId, &cityId, &year, &hasType, &order})
        f->set(QStringLiteral("0"));
}

void AllCategoryScreenController::clearAllDate() {
    // The closed visit's requests are superseded: a late reply must not fill the next visit.
    // Nor may its paging run on: the next visit's list is empty at first, and a further page
    // asked for before its first load would stand there without the filter rows.
    feed_.reset();
    clearAll();
    data.set(emptyReply());
    clearAll();
}

// The item's name picks the filter that takes its value. A name not listed here changes no filter
// but still reloads, while a type that is not a whole number returns before the reload.
void AllCategoryScreenController::updateClickParamByItem(const AllFilterItem& item) {
    const QString name = item.name.value_or(QString());
    const QString value = item.value.value_or(QString());
    if (name == QLatin1String("cat_id")) {
        catId.set(value);
    } else if (name == QLatin1String("year")) {
        year.set(value);
    } else if (name == QLatin1String("has_type")) {
        hasType.set(value);
    } else if (name == QLatin1String("order")) {
        order.set(value);
    } else if (name == QLatin1String("city_id")) {
        cityId.set(value);
    } else if (name == QLatin1String("type")) {
        const std::optional<qint64> parsed = decimalInteger(value);
        if (!parsed) return;  // not a kind the service knows: nothing to change, nothing to load
        type.set(*parsed);
    }
    feed_.first();
}

AllFilterItem AllCategoryScreenController::addOneItem(const QString& title, int value) const {
    AllFilterItem item;
    item.title = title;
    item.value = QString::number(value);
    item.name = QStringLiteral("type");
    // With type 3 in force, only the entry of value 3 is marked "1"; the page looks for this mark
    // when it needs a filter entry to focus.
    item.check = value == type.value() ? QStringLiteral("1") : QStringLiteral("0");
    return item;
}

void AllCategoryScreenController::addFirstRow(AllEntity& reply) const {
    const std::vector<AllFilterItem> row = {
        addOneItem(kit::tr(QStringLiteral("قىسىملىق")), 2),
        addOneItem(kit::tr(QStringLiteral("كىنولار")), 1),
        addOneItem(kit::tr(QStringLiteral("كارتونلار")), 3),
        addOneItem(kit::tr(QStringLiteral("پروگرامما")), 10),
        addOneItem(kit::tr(QStringLiteral("mv ناخشا")), 5),
    };
    // The row goes in front because the page takes filter row 0 for the type row. It must be added
    // once per first page, since each call inserts another.
    reply.data.filter.insert(reply.data.filter.begin(), row);
}

// The pattern refuses empty text, "+5" and " 5", though toLongLong would take the last two. A
// number too large for 64 bits passes the pattern and is refused through ok.
std::optional<qint64> AllCategoryScreenController::decimalInteger(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// Makes a node on first request and keeps it by index, so after a reload the new card at an index
// gets the same node, and with it the focus. Cards only borrow the nodes.
ui::FocusNode* AllCategoryScreenController::getResultFocusNode(qint64 index) {
    auto it = resultFocusNodes_.find(index);
    if (it != resultFocusNodes_.end()) return it->second;
    auto* node = new ui::FocusNode(this);
    resultFocusNodes_.emplace(index, node);
    return node;
}

// The filters are copied as the load starts, so a later change does not alter a request under way;
// the feed supplies the page number.
QCoro::Task<> AllCategoryScreenController::getDate() {
    return feed_.load([p = provider_, type = type.value(), catId = catId.value(),
                       cityId = cityId.value(), year = year.value(), hasType = hasType.value(),
                       order = order.value()](qint64 asked) {
        return p->getAllList(asked, type, catId, cityId, year, hasType, order);
    });
}

void AllCurrentProvider::onInit() {
    kit::singleShot(200, this, [] {
        kit::spawn(kit::find<AllCategoryScreenController>()->getDate(), "getDate");
    });
}

void AllCurrentProvider::onClose() {
    // Checked first so that closing does not look up a controller that is already gone.
    if (kit::isRegistered<AllCategoryScreenController>()) {
        kit::find<AllCategoryScreenController>()->clearAllDate();
    }
}
