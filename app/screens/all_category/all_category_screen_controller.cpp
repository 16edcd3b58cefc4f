#include "screens/all_category/all_category_screen_controller.h"

#include "providers/all_category_provider.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "kit/time.h"
#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QRegularExpression>
#include <cmath>

AllCategoryScreenController::AllCategoryScreenController()
    : scrollController(new ui::ScrollController(this)),
      gridScrollController(new ui::ScrollController(this)),
      data(emptyReply()),
      provider_(kit::find<AllCategoryProvider>()) {}

AllCategoryScreenController::~AllCategoryScreenController() = default;

AllEntity AllCategoryScreenController::emptyReply() {
    AllEntity e;
    e.code = 200;
    e.msg = QString();
    return e;
}

void AllCategoryScreenController::onInit() {
    connect(scrollController, &ui::ScrollController::offsetChanged, this,
            &AllCategoryScreenController::onScroll);
}

void AllCategoryScreenController::onScroll() {
    if (scrollController->positionCount() != 1) return;
    const double distance =
        std::abs(scrollController->maxScrollExtent() - scrollController->offset());
    if (distance < ui::h(400) && hasMore && !loading) {
        loading = true;
        page += 1;
        kit::spawn(getDate(), "getDate");
    }
}

void AllCategoryScreenController::clearAll() {
    page = 1;
    showFilters.set(true);
    type.set(2);
    for (kit::Rx<QString>* f : {&catId, &cityId, &year, &hasType, &order})
        f->set(QStringLiteral("0"));
}

void AllCategoryScreenController::clearAllDate() {
    // The closed visit's requests are superseded: a late reply must not fill the next visit.
    requests_.invalidate();
    loading = false;
    // Nor may its paging run on: the next visit's list is empty at first, and a further page
    // asked for before its first load would stand there without the filter rows.
    hasMore = false;
    clearAll();
    data.set(emptyReply());
    clearAll();
}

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
    page = 1;
    kit::spawn(getDate(), "getDate");
}

AllFilterItem AllCategoryScreenController::addOneItem(const QString& title, int value) const {
    AllFilterItem item;
    item.title = title;
    item.value = QString::number(value);
    item.name = QStringLiteral("type");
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
    reply.data.filter.insert(reply.data.filter.begin(), row);
}

std::optional<qint64> AllCategoryScreenController::decimalInteger(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

ui::FocusNode* AllCategoryScreenController::getResultFocusNode(qint64 index) {
    auto it = resultFocusNodes_.find(index);
    if (it != resultFocusNodes_.end()) return it->second;
    auto* node = new ui::FocusNode(this);
    resultFocusNodes_.emplace(index, node);
    return node;
}

QCoro::Task<> AllCategoryScreenController::getDate() {
    loading = true;
    const qint64 askedPage = page;
    // Every request supersedes the ones before it: only the newest reply is applied and only it
    // clears `loading` (a further page starts only while nothing is in flight).
    const kit::Latest::Ticket ticket = requests_.next();
    auto provider = provider_;
    std::optional<kit::HttpReply> answer;
    try {
        answer = co_await kit::guarded(
            this, requests_, ticket,
            provider->getAllList(askedPage, type.value(), catId.value(), cityId.value(),
                                 year.value(), hasType.value(), order.value()));
    } catch (...) {
        // A failure is a failed page: paging must not stay blocked behind `loading`.
        loading = false;
        if (askedPage > 1 && page == askedPage) page = askedPage - 1;
        throw;
    }
    if (!answer) co_return;
    const kit::HttpReply& reply = *answer;
    loading = false;
    if (!reply.isOk() || !reply.hasCode(1) || !reply.map()) {
        // A failed further page steps back, so the next scroll asks for that page again.
        if (askedPage > 1 && page == askedPage) page = askedPage - 1;
        co_return;
    }
    auto parsed = kit::json::tryParse<AllEntity>(*reply.map());
    if (!parsed) {
        if (askedPage > 1 && page == askedPage) page = askedPage - 1;
        co_return;
    }
    AllEntity entity = std::move(*parsed);
    const size_t received = entity.data.list1.size();
    if (askedPage == 1) {
        addFirstRow(entity);
        data.set(std::move(entity));
        if (scrollController->hasClients()) {
            scrollController->animateTo(0, 300, ui::easingCurve(ui::ScrollCurve::Ease));
        }
    } else {
        data.update([&](AllEntity& held) {
            auto& list = held.data.list1;
            list.insert(list.end(), entity.data.list1.begin(), entity.data.list1.end());
        });
    }
    data.refresh();
    hasMore = received >= 24;
}

void AllCurrentProvider::onInit() {
    kit::singleShot(200, this, [] {
        kit::spawn(kit::find<AllCategoryScreenController>()->getDate(), "getDate");
    });
}

void AllCurrentProvider::onClose() {
    if (kit::isRegistered<AllCategoryScreenController>()) {
        kit::find<AllCategoryScreenController>()->clearAllDate();
    }
}
