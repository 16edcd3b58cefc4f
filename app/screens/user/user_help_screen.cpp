/*
 * Draws the help list and the page of a single topic. On the list page the state object fetches
 * the topics and emits changed, upon which the screen sets the item count and rebuilds its rows
 * through buildRow. Activating a row pushes the detail route with the title and text packed by
 * topicArguments; the detail page unpacks the same two keys and makes no request of its own. Keys
 * reach the detail page through a listener on the focus manager and scroll the text. Both pages
 * paint their headings on themselves, so the list's top in layoutChildren has to stay below what
 * paintEvent draws.
 */
#include "screens/user/user_help_screen.h"

#include "providers/user_provider.h"
#include "tools/first_focus.h"
#include "views/page_back_button.h"
#include "views/view_style.h"

#include "kit/console.h"
#include "kit/guard.h"
#include "kit/navigator.h"
#include "kit/registry.h"
#include "kit/task.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/focusable_widget.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"
#include "ui/scroll/scroll_view.h"
#include "ui/text_direction.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

constexpr QRgb kRow = views::kRestGrey;
constexpr double kRowHeight = 90;
constexpr double kTopicGap = 16;
// Sets the size of the headings and also the room left for them above the lists, on both pages.
constexpr double kHeadingSize = 42;

using kit::print;

// One topic row: dark grey, gold while focused; the title right-aligned, right to left.
class HelpRow : public ui::FocusableWidget {
  public:
    // The node comes from UserHelpState and is not created by the row, so it survives when the
    // list throws the row away.
    HelpRow(QString title, ui::FocusNode* node, QWidget* parent)
        : ui::FocusableWidget(node, parent), title_(std::move(title)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), ui::w(10), ui::w(10));
        p.fillPath(path, isFocused() ? QColor::fromRgba(views::kGold) : QColor::fromRgba(kRow));
        p.setFont(views::uiFont(34));
        p.setPen(isFocused() ? Qt::black : Qt::white);
        ui::drawText(p, QRectF(rect()).adjusted(ui::w(30), 0, -ui::w(30), 0), title_,
                     Qt::AlignRight | Qt::AlignVCenter, Qt::LayoutDirectionAuto);
    }

  private:
    QString title_;
};

void paintHeading(QPainter& p, const QRectF& box, const QString& text, double size) {
    p.setFont(views::uiFont(size));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// ---- list ----

UserHelpState::UserHelpState(QObject* parent) : QObject(parent) {}

void UserHelpState::initState() {
    kit::spawn(getHelp(), QStringLiteral("UserHelpState.getHelp"));
}

// Nodes are kept by index, not by topic: after a new list arrives, node 0 serves whichever topic
// is then first, and buildRow gives it that topic's action. They are children of the state and are
// freed with it.
ui::FocusNode* UserHelpState::rowNode(int index) {
    auto it = rowNodes.find(index);
    if (it != rowNodes.end()) return it->second;
    auto* node = new ui::FocusNode(QStringLiteral("help-row-%1").arg(index), this);
    rowNodes[index] = node;
    return node;
}

QCoro::Task<> UserHelpState::getHelp() {
    // The provider is registered only if nobody has done so yet, so the page also works when it is
    // the first to need it and otherwise shares the existing one.
    auto& registry = kit::Registry::instance();
    if (!registry.isRegistered<UserProvider>())
        registry.lazyPut<UserProvider>([] { return std::make_shared<UserProvider>(); });
    std::shared_ptr<UserProvider> provider = kit::find<UserProvider>();
    const auto answer = co_await kit::guarded(this, [&] { return provider->getUserHelp(); });
    if (!answer) co_return;
    const kit::json::Json* body = answer->map();
    if (!body) co_return;
    try {
        // Parsed into a local first: if fromJson throws, helpItems has not been touched.
        UserHelpEntity entity = UserHelpEntity::fromJson(*body);
        helpItems = std::move(entity.data);
    } catch (const std::exception& e) {
        // Without a readable topic list the rows stay as they were.
        print(QStringLiteral("getHelp: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    // Reached only with a freshly parsed list; each early return above leaves the screen as it is.
    emit changed();
}

UserHelpScreen::UserHelpScreen(QWidget* parent) : QWidget(parent), state_(new UserHelpState(this)) {
    setFocusPolicy(Qt::NoFocus);
    getScreenMainView();
    connect(state_, &UserHelpState::changed, this, [this] {
        // The count comes before the rebuild, so that the rebuild covers the new number of rows.
        list_->setItemCount(int(state_->helpItems.size()));
        list_->rebuildItems();
        focusEntryOnceShown(this);
    });
    // Started after the connection above, so that no changed signal can be missed.
    state_->initState();
}

// A missing title or text becomes an empty string. The two key names must match those read in
// UserHelpDetailScreenState::initState.
QVariantMap UserHelpScreen::topicArguments(const UserHelpData& topic) {
    return {{QStringLiteral("content"), topic.content.value_or(QString())},
            {QStringLiteral("title"), topic.title.value_or(QString())}};
}

void UserHelpScreen::getScreenMainView() {
    back_ = new PageBackButton(this);
    list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    list_->setSpacing(ui::h(kTopicGap));
    list_->setItemBuilder([](int, double) { return ui::h(kRowHeight); },
                          [this](int index) { return buildRow(index); });
    // The first arrow key on an unfocused page: the first topic.
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        // Null until the topics have arrived, when there is no row to focus.
        return state_->helpItems.empty() ? nullptr : state_->rowNode(0);
    });
    layoutChildren();
}

QWidget* UserHelpScreen::buildRow(int index) {
    // An index outside the current topics yields no row instead of reading past the vector.
    if (index < 0 || index >= int(state_->helpItems.size())) return nullptr;
    const UserHelpData topic = state_->helpItems[size_t(index)];
    ui::FocusNode* node = state_->rowNode(index);
    auto* row = new HelpRow(topic.title.value_or(QString()), node, list_->contentWidget());
    // State and rows are both children of the page, so a row may still report a focus change
    // during teardown, after the state has gone.
    QPointer<UserHelpState> state(state_);
    connect(row, &ui::FocusableWidget::focusChanged, row, [state, index](bool has) {
        if (state) state->itemFocus[index] = has;
    });
    // Copied into the callback, because the node outlives this row and the topic list may be
    // replaced. Each build of the same index overwrites onActivate.
    const QVariantMap arguments = topicArguments(topic);
    node->onActivate = [arguments] {
        kit::Navigator::instance().push(QStringLiteral("/user-help-detail"), {}, arguments);
    };
    return row;
}

void UserHelpScreen::layoutChildren() {
    const QSize back = back_->sizeHint();
    back_->setGeometry(int(ui::w(20)), views::belowTitleStrip(ui::h(20)), back.width(),
                       back.height());
    // Three heading sizes are reserved, 3 * 42 = 126 units. The two painted lines take 2 * 1.4 *
    // 42 = 117.6, which leaves 8.4 between the second heading and the list.
    const int top = int(ui::h(20) + back.height() + ui::w(kHeadingSize) * 3);
    const int side = int(ui::w(200));
    list_->setGeometry(side, top, width() - 2 * side, height() - top);
}

void UserHelpScreen::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void UserHelpScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(views::kPageBackground));
    const double line = ui::w(kHeadingSize) * 1.4;
    const double top = ui::h(20) + back_->height();
    // Both headings as they stand, in every language.
    paintHeading(p, QRectF(0, top, width(), line), QStringLiteral("ياردەم مەركىزى"), kHeadingSize);
    paintHeading(p, QRectF(0, top + line, width(), line), QStringLiteral("帮助中心"), kHeadingSize);
}

// ---- topic ----

UserHelpDetailScreenState::UserHelpDetailScreenState(QObject* parent)
    : QObject(parent),
      keyFocusNode(new ui::FocusNode(QStringLiteral("help-detail-keys"), this)),
      scrollController(new ui::ScrollController(this)) {}

void UserHelpDetailScreenState::initState(const QVariant& arguments) {
    // Arguments that are not a map convert to an empty one, and absent keys to empty strings, so
    // the page then opens blank.
    const QVariantMap map = arguments.toMap();
    topicContent = map.value(QStringLiteral("content")).toString();
    topicTitle = map.value(QStringLiteral("title")).toString();
}

void UserHelpDetailScreenState::onKey(const ui::RawKeyEvent& event) {
    // Releases are skipped, so one press and release scrolls a single step.
    if (!event.down) return;
    bool up = false;
    bool down = false;
    // Only one of the two codes is consulted for an event: the Android key code for Android
    // events, the Qt key for the rest.
    if (event.kind == ui::KeyDataKind::Android) {
        print(QStringLiteral("keyCode: %1").arg(event.keyCode));
        up = event.keyCode == kAndroidUp;
        down = event.keyCode == kAndroidDown;
    } else {
        up = event.qtKey == Qt::Key_Up;
        down = event.qtKey == Qt::Key_Down;
    }
    if (!up && !down) return;
    ui::ScrollView* view = scrollController->view();
    // No view is attached to the controller yet, so there is nothing to scroll.
    if (!view) return;
    const double offset = view->offset();
    // The target is clamped to the text. With a step of 400 pixels, going up from 150 stops at 0,
    // and going down from 700 with a maxOffset of 1000 stops at 1000, not 1100.
    const double target = up ? std::max(0.0, offset - ui::w(kStep))
                             : std::min(view->maxOffset(), offset + ui::w(kStep));
    view->animateTo(target, kScrollMs, ui::easingCurve(ui::ScrollCurve::Ease));
}

UserHelpDetailScreen::UserHelpDetailScreen(QWidget* parent)
    : QWidget(parent), state_(new UserHelpDetailScreenState(this)) {
    setFocusPolicy(Qt::NoFocus);
    // Must come before getScreenMainView, which reads topicContent for the label's text and its
    // direction.
    state_->initState(kit::Navigator::instance().arguments());
    getScreenMainView();
    QPointer<UserHelpDetailScreenState> state(state_);
    ui::FocusManager::instance().addKeyListener(this, [state](const ui::RawKeyEvent& e) {
        if (state) state->onKey(e);
    });
}

void UserHelpDetailScreen::getScreenMainView() {
    back_ = new PageBackButton(this);
    list_ = new ui::ScrollView(ui::AxisDirection::Down, this);
    list_->setController(state_->scrollController);
    content_ = new QLabel(list_->contentWidget());
    content_->setTextFormat(Qt::PlainText);
    content_->setWordWrap(true);
    // The service's text in its own direction; the label stays right-aligned either way.
    content_->setLayoutDirection(ui::textDirection(state_->topicContent));
    // Qt mirrors AlignRight to the left edge in a right-to-left widget; AlignAbsolute turns that
    // mirroring off.
    content_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop);
    content_->setFont(views::uiFont(34));
    QPalette pal = content_->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    content_->setPalette(pal);
    content_->setText(state_->topicContent);
    list_->addWidget(content_);
    // Called last because layoutChildren uses the back button, the list and the label, and all
    // three must exist.
    layoutChildren();
}

void UserHelpDetailScreen::layoutChildren() {
    const QSize back = back_->sizeHint();
    back_->setGeometry(int(ui::w(20)), views::belowTitleStrip(ui::h(20)), back.width(),
                       back.height());
    // The title's box in paintEvent is 1.6 * 42 = 67.2 units high and 1.8 * 42 = 75.6 are
    // reserved, so the list starts 8.4 below it.
    const int top = int(ui::h(20) + back.height() + ui::w(kHeadingSize) * 1.8);
    const int side = int(ui::w(160));
    // Set again at each layout, so that a font size which follows the screen scale is refreshed
    // after a resize.
    content_->setFont(views::uiFont(34));
    list_->setGeometry(side, top, width() - 2 * side, height() - top);
}

void UserHelpDetailScreen::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void UserHelpDetailScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(views::kPageBackground));
    const double top = ui::h(20) + back_->height();
    // The side margins of 160 are those of the list, which puts the title over the same column as
    // the text. A long title wraps inside this box.
    QRectF box(ui::w(160), top, width() - 2 * ui::w(160), ui::w(kHeadingSize) * 1.6);
    p.setFont(views::uiFont(kHeadingSize));
    p.setPen(Qt::white);
    ui::drawText(p, box, state_->topicTitle, Qt::AlignCenter, Qt::LayoutDirectionAuto,
                 QTextOption::WordWrap);
}
