// Scroll views: ensure-visible offsets for every policy and axis after the animations ran, runs
// of requests, scrolls that aim past an end, the built range, shrink-wrap, padding, wheel,
// controllers, and the screen-scaling helper.

#include "animation_driver.h"
#include "focus_fixture.h"
#include "ui/paint_ahead.h"
#include "ui/screen_scale.h"
#include "ui/toast_overlay.h"

#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>

using fixture::Card;
using fixture::Nodes;
using ui::AlignmentPolicy;
using ui::AxisDirection;
using ui::ScrollView;

namespace {
// A window with one scroll view of ten 100-unit items whose viewport is 300 along its axis.
struct Strip {
    explicit Strip(AxisDirection axis, int count = 10, double cache = 2000) {
        root.resize(600, 600);
        view = new ScrollView(axis, &root);
        const bool h = ui::isHorizontal(axis);
        view->setGeometry(10, 10, h ? 300 : 100, h ? 100 : 300);
        view->setCacheExtent(cache);
        view->setItemBuilder([](int, double) { return 100.0; },
                             [this](int i) {
                                 ++builds;
                                 return new Card(nodes[QString::number(i)], QSize(100, 100));
                             });
        view->setItemCount(count);
        root.show();
    }
    ui::FocusNode* node(int i) { return nodes[QString::number(i)]; }
    Card* card(int i) { return static_cast<Card*>(view->itemWidget(i)); }
    QWidget root;
    Nodes nodes;
    ScrollView* view = nullptr;
    int builds = 0;
};

// An item that counts its paints and fills itself with a colour of its own, with a line of text,
// so that pixels copied to the wrong place show.
class Tile : public QWidget {
  public:
    Tile(int index, int* paints) : index_(index), paints_(paints) {}
    int count = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        ++count;
        ++*paints_;
        QPainter p(this);
        p.fillRect(rect().adjusted(4, 4, -4, -4), QColor::fromHsv((index_ * 47) % 360, 200, 230));
        p.drawText(rect(), Qt::AlignCenter, QString::number(index_));
    }

  private:
    int index_;
    int* paints_;
};

// An item that keeps its painting as pixels and can draw them ahead: it notes the order in which
// it was drawn ahead; while its look is on the move it declines.
class Ahead : public QWidget, public ui::PaintAhead {
  public:
    Ahead(int index, std::vector<int>* order) : index_(index), order_(order) {}
    bool moving = false;
    bool drawn = false;
    int asked = 0;
    bool paintAhead() override {
        ++asked;
        if (moving || drawn) return false;
        drawn = true;
        order_->push_back(index_);
        return true;
    }

  private:
    int index_;
    std::vector<int>* order_;
};

// A layer over the top of a view that lets it show through, as the window's title strip does.
class Veil : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(255, 255, 255, 90));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("veil"));
    }
};

// A wheel turn over w, passed up to the parents while nobody accepts it, as Qt does with the
// wheel events of the window system (events made in code do not propagate by themselves).
bool wheelAt(QWidget* w, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    for (; w; w = w->parentWidget()) {
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        if (e.isAccepted()) return true;
    }
    return false;
}
}  // namespace

Q_DECLARE_METATYPE(AxisDirection)
Q_DECLARE_METATYPE(AlignmentPolicy)

class ScrollTest : public QObject {
    Q_OBJECT
    support::AnimationDriver* driver = &support::animationDriver();

  private slots:
    void cleanup() {
        driver->finish();
        fixture::App::settle();
    }

    void ensureVisibleOffsets_data() {
        QTest::addColumn<AxisDirection>("axis");
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("alignment");
        QTest::addColumn<AlignmentPolicy>("policy");
        QTest::addColumn<double>("expected");
        struct Case {
            const char* name;
            int item;
            double from, alignment;
            AlignmentPolicy policy;
            double expected;
        };
        const Case cases[] = {
            {"explicit 0 aligns leading edges", 5, 0, 0, AlignmentPolicy::Explicit, 500},
            {"explicit 0.5 centres", 5, 0, 0.5, AlignmentPolicy::Explicit, 400},
            {"explicit 1 aligns trailing edges", 5, 0, 1, AlignmentPolicy::Explicit, 300},
            {"explicit clamps at the start", 0, 300, 0.5, AlignmentPolicy::Explicit, 0},
            {"explicit clamps at the end", 9, 0, 0, AlignmentPolicy::Explicit, 700},
            {"keep at end scrolls just far enough", 5, 0, 1, AlignmentPolicy::KeepVisibleAtEnd,
             300},
            {"keep at end leaves a visible item", 1, 0, 1, AlignmentPolicy::KeepVisibleAtEnd, 0},
            {"keep at end ignores an item before the start", 1, 400, 1,
             AlignmentPolicy::KeepVisibleAtEnd, 400},
            {"keep at start scrolls back", 2, 400, 1, AlignmentPolicy::KeepVisibleAtStart, 200},
            {"keep at start ignores an item beyond the end", 8, 0, 1,
             AlignmentPolicy::KeepVisibleAtStart, 0},
            {"reveal before the start", 2, 400, 1, AlignmentPolicy::Reveal, 200},
            {"reveal beyond the end", 8, 0, 1, AlignmentPolicy::Reveal, 600},
            {"reveal a visible item", 4, 300, 1, AlignmentPolicy::Reveal, 300},
        };
        for (AxisDirection axis :
             {AxisDirection::Down, AxisDirection::Up, AxisDirection::Right, AxisDirection::Left}) {
            const char* axisName[] = {"up", "right", "down", "left"};
            for (const Case& c : cases) {
                QTest::addRow("%s: %s", axisName[int(axis)], c.name)
                    << axis << c.item << c.from << c.alignment << c.policy << c.expected;
            }
        }
    }
    void ensureVisibleOffsets() {
        QFETCH(AxisDirection, axis);
        QFETCH(int, item);
        QFETCH(double, from);
        QFETCH(double, alignment);
        QFETCH(AlignmentPolicy, policy);
        QFETCH(double, expected);
        Strip s(axis);
        s.view->jumpTo(from);
        ui::ensureVisible(s.node(item), alignment, policy, 300);
        driver->finish();
        QCOMPARE(s.view->offset(), expected);
        QVERIFY(!s.view->isAnimating());
        // On screen the item now stands where its offset says.
        if (expected == 500 && axis == AxisDirection::Left) {
            QCOMPARE(s.card(item)->mapTo(&s.root, QPoint(0, 0)).x(), 10 + 300 - 100);
        }
    }

    void rectangleIncludesThePaintScale() {
        Strip s(AxisDirection::Left);
        s.card(5)->setPaintScale(0.97);
        ui::ensureVisible(s.node(5), 0, AlignmentPolicy::Explicit, 0);
        QCOMPARE(s.view->offset(), 501.5);
    }

    void animationFollowsItsCurve() {
        Strip s(AxisDirection::Down);
        s.view->animateTo(400, 300);
        driver->advance(150);
        // ease (0.25, 0.1, 0.25, 1.0) is at 0.8024 half way.
        QVERIFY2(qAbs(s.view->offset() - 400 * 0.8024) < 0.5,
                 qPrintable(QString::number(s.view->offset())));
        driver->advance(150);
        QCOMPARE(s.view->offset(), 400.0);
    }

    void everyEnclosingViewByTheRectangleAtTheCall() {
        // A banner row at the top of a page list scrolled down: placing a card at 0.915 also asks
        // the list, whose target comes out negative and clamps to its top.
        QWidget root;
        root.resize(600, 600);
        Nodes nodes;
        auto* list = new ScrollView(AxisDirection::Down, &root);
        list->setGeometry(0, 0, 300, 300);
        auto* row = new ScrollView(AxisDirection::Left);
        row->setFixedHeight(100);
        for (int i = 0; i < 10; ++i)
            row->addWidget(new Card(nodes[QString::number(i)], QSize(100, 100)));
        list->addWidget(row);
        for (int i = 0; i < 5; ++i)
            list->addWidget(new Card(nodes[QString("v%1").arg(i)], QSize(300, 100)));
        root.show();
        list->jumpTo(200);
        ui::ensureVisible(nodes["4"], 0.915, AlignmentPolicy::Explicit, 300);
        driver->finish();
        QCOMPARE(list->offset(), 0.0);
        QCOMPARE(row->offset(), 400 - (300 - 100) * 0.915);
    }

    void twoRequestsInARow() {
        // The detail policy's pair for a card of a leftward row: centre, then keep at end.
        {
            Strip s(AxisDirection::Left);
            ui::ensureVisible(s.node(2), 0.5, AlignmentPolicy::Explicit, 300);
            ui::ensureVisible(s.node(2), 1, AlignmentPolicy::KeepVisibleAtEnd, 300);
            driver->finish();
            QCOMPARE(s.view->offset(), 100.0);  // fully in view: ends centred
        }
        {
            Strip s(AxisDirection::Left);
            s.view->jumpTo(50);
            ui::ensureVisible(s.node(3), 0.5, AlignmentPolicy::Explicit, 300);
            ui::ensureVisible(s.node(3), 1, AlignmentPolicy::KeepVisibleAtEnd, 300);
            driver->finish();
            QCOMPARE(s.view->offset(), 100.0);  // partly hidden: ends aligned to the edge
        }
        {
            // A request computes from the current offset, not from the running scroll's end.
            Strip s(AxisDirection::Down);
            s.view->animateTo(400, 300);
            driver->advance(60);
            const double now = s.view->offset();
            QVERIFY(now > 0 && now + 300 < 600);
            ui::ensureVisible(s.node(5), 1, AlignmentPolicy::KeepVisibleAtEnd, 300);
            driver->finish();
            QCOMPARE(s.view->offset(), 300.0);
        }
    }

    void nothingToDoNeverCancelsARunningScroll() {
        Strip s(AxisDirection::Right);
        s.view->animateTo(400, 300);
        driver->advance(100);
        const double now = s.view->offset();
        QVERIFY(now > 0);
        for (auto policy : {AlignmentPolicy::KeepVisibleAtStart, AlignmentPolicy::KeepVisibleAtEnd,
                            AlignmentPolicy::Reveal}) {
            QVERIFY(!s.view->ensureVisible(s.node(3)->rect(), 1, policy, 300));
            QVERIFY(!s.view->ensureVisible(s.node(3)->rect(), 1, policy, 0));
        }
        s.view->animateTo(now, 300);
        QVERIFY(s.view->isAnimating());
        driver->finish();
        QCOMPARE(s.view->offset(), 400.0);
    }

    void scrollPastAnEndStopsThere() {
        Strip s(AxisDirection::Left);
        s.view->jumpTo(600);
        QSignalSpy moved(s.view, &ScrollView::offsetChanged);
        s.view->animateTo(900, 300, ui::easingCurve(ui::ScrollCurve::BounceIn));
        driver->run(250);
        QVERIFY(!s.view->isAnimating());
        QCOMPARE(s.view->offset(), 700.0);
        QVERIFY(moved.count() > 1);
        // Already at the end: nothing happens.
        s.view->animateTo(800, 300);
        QVERIFY(!s.view->isAnimating());
    }

    void builtRange() {
        Strip s(AxisDirection::Down, 50, 100);
        // [0 - 100, 300 + 100]: items 0..3.
        QList<int> built;
        auto refresh = [&] {
            built.clear();
            for (int i = 0; i < s.view->itemCount(); ++i) {
                if (s.view->isItemBuilt(i)) built << i;
            }
        };
        refresh();
        QCOMPARE(built, QList<int>({0, 1, 2, 3}));
        QPointer<QWidget> first = s.view->itemWidget(0);
        s.view->jumpTo(1000);
        fixture::App::settle();
        refresh();
        QCOMPARE(built, QList<int>({9, 10, 11, 12, 13}));
        QVERIFY(!first);  // destroyed, not kept alive
        QVERIFY(!s.node(0)->isAttached());
        s.view->jumpTo(0);
        QVERIFY(s.view->itemWidget(0));
        QCOMPARE(static_cast<Card*>(s.view->itemWidget(0))->focusNode(), s.node(0));
        QVERIFY(s.node(0)->isAttached());
        // A further page keeps the items already built.
        QWidget* kept = s.view->itemWidget(1);
        const int buildsBefore = s.builds;
        s.view->setItemCount(80);
        QCOMPARE(s.view->itemWidget(1), kept);
        QCOMPARE(s.builds, buildsBefore);
        QCOMPARE(s.view->maxOffset(), 8000.0 - 300);
    }

    // The built items out of sight draw their pixels ahead after the frame, nearest to the
    // viewport first; those in view are left to their own paint; one whose look is on the move
    // is drawn once it asks again; then the steps end; and a step due when the view goes runs
    // into nothing.
    void outOfSightItemsArePaintedAhead() {
        QWidget root;
        root.resize(300, 500);
        auto* view = new ScrollView(AxisDirection::Down, &root);
        view->setGeometry(0, 0, 100, 300);
        view->setCacheExtent(200);
        std::vector<int> order;
        std::vector<QPointer<Ahead>> items(20);
        view->setItemBuilder([](int, double) { return 100.0; },
                             [&](int i) {
                                 items[size_t(i)] = new Ahead(i, &order);
                                 return items[size_t(i)].data();
                             });
        view->setItemCount(20);
        // Enough turns of the event loop for every step there is to take.
        auto turns = [] {
            for (int i = 0; i < 10; ++i) fixture::App::settle();
        };
        root.show();
        view->jumpTo(500);  // 5 to 7 in view, 3 and 4 above, 8 and 9 below
        turns();
        QCOMPARE(order, std::vector<int>({4, 8, 3, 9}));
        for (int i : {5, 6, 7}) QVERIFY(!items[size_t(i)]->drawn);

        // A step that finds nothing to draw schedules no other.
        int asked = 0;
        for (const auto& item : items) asked += item ? item->asked : 0;
        turns();
        int askedLater = 0;
        for (const auto& item : items) askedLater += item ? item->asked : 0;
        QCOMPARE(askedLater, asked);

        // Built while on the move (the next row of a scroll): drawn when it comes to rest. The
        // item the jump takes out of view, never painted ahead while it showed, is drawn now.
        order.clear();
        view->jumpTo(600);  // 6 to 8 in view; 10 is built
        QVERIFY(items[10]);
        items[10]->moving = true;
        turns();
        QCOMPARE(order, std::vector<int>({5}));
        items[10]->moving = false;
        ui::requestPaintAhead(items[10]);
        turns();
        QCOMPARE(order, std::vector<int>({5, 10}));

        items[4]->drawn = false;
        ui::requestPaintAhead(items[4]);
        delete view;
        turns();
        QCOMPARE(order, std::vector<int>({5, 10}));
    }

    void shrinkWrapAndPadding() {
        QWidget root;
        root.resize(600, 600);
        Nodes nodes;
        auto* row = new ScrollView(AxisDirection::Left, &root);
        row->setGeometry(0, 0, 500, 100);
        for (int i = 0; i < 3; ++i)
            row->addWidget(new Card(nodes[QString::number(i)], QSize(100, 100)));
        root.show();
        auto x = [&](int i) { return row->itemWidget(i)->mapTo(&root, QPoint(0, 0)).x(); };
        QCOMPARE(x(0), 400);  // the first item at the right end
        row->setShrinkWrap(true);
        QCOMPARE(row->sizeHint().width(), 300);
        QCOMPARE(row->viewportExtent(), 300.0);
        QCOMPARE(x(0), 200);  // as wide as its items, at the box's left
        QCOMPARE(x(2), 0);

        auto* list = new ScrollView(AxisDirection::Down, &root);
        list->setGeometry(0, 200, 100, 300);
        list->setPadding(QMarginsF(5, 50, 5, 30));
        list->setSpacing(10);
        for (int i = 0; i < 4; ++i)
            list->addWidget(new Card(nodes[QString("v%1").arg(i)], QSize(90, 100)));
        list->show();
        QCOMPARE(list->contentExtent(), 50 + 4 * 100 + 3 * 10 + 30.0);
        QCOMPARE(list->itemWidget(1)->geometry().topLeft(), QPoint(5, 160));
        list->jumpTo(1e6);
        QCOMPARE(list->offset(), list->contentExtent() - 300);
        list->setShrinkWrap(true);
        QVERIFY(list->hasHeightForWidth());
        QCOMPARE(list->heightForWidth(100), 510);
    }

    void wheel() {
        QWidget root;
        root.resize(600, 600);
        Nodes nodes;
        auto* list = new ScrollView(AxisDirection::Down, &root);
        list->setGeometry(0, 0, 300, 300);
        list->setWheelStep(50);
        auto* row = new ScrollView(AxisDirection::Left);
        row->setFixedHeight(100);
        row->setWheelStep(50);
        for (int i = 0; i < 10; ++i)
            row->addWidget(new Card(nodes[QString::number(i)], QSize(100, 100)));
        list->addWidget(row);
        for (int i = 0; i < 5; ++i)
            list->addWidget(new Card(nodes[QString("v%1").arg(i)], QSize(300, 100)));
        root.show();
        QWidget* card = row->itemWidget(1);

        // A vertical wheel over a horizontal row scrolls the list around it.
        QVERIFY(wheelAt(card, QPoint(0, -120)));
        QCOMPARE(list->offset(), 50.0);
        QCOMPARE(row->offset(), 0.0);
        // Shift+wheel or a horizontal wheel scrolls the row; towards the screen's left is its end.
        QVERIFY(wheelAt(card, QPoint(0, 120), Qt::ShiftModifier));
        QCOMPARE(row->offset(), 50.0);
        QVERIFY(wheelAt(card, QPoint(-120, 0)));
        QCOMPARE(row->offset(), 0.0);
        // At its end the row passes the wheel on, and nobody else takes a horizontal one.
        QVERIFY(!wheelAt(card, QPoint(-120, 0)));
        QCOMPARE(row->offset(), 0.0);
    }

    void controllerFollowsItsViews() {
        ui::ScrollController controller;
        QSignalSpy offsets(&controller, &ui::ScrollController::offsetChanged);
        QVERIFY(!controller.hasClients());
        {
            Strip a(AxisDirection::Down);
            a.view->setController(&controller);
            QCOMPARE(controller.positionCount(), 1);
            QCOMPARE(controller.maxScrollExtent(), 700.0);
            controller.animateTo(200, 300);
            driver->finish();
            QCOMPARE(a.view->offset(), 200.0);
            QCOMPARE(controller.offset(), 200.0);
            QVERIFY(offsets.count() > 0);
            QCOMPARE(offsets.last().at(0).toDouble(), 200.0);
            Strip b(AxisDirection::Down);
            b.view->setController(&controller);
            QCOMPARE(controller.positionCount(), 2);
            controller.jumpTo(100);
            QCOMPARE(b.view->offset(), 100.0);
        }
        QCOMPARE(controller.positionCount(), 0);
        QCOMPARE(controller.offset(), 0.0);
    }

    void screenScaling() {
        ui::Screen::setWindowSize(QSize(1280, 720));
        QCOMPARE(ui::w(1920), 1280.0);
        QCOMPARE(ui::h(1080), 720.0);
        QCOMPARE(ui::sp(30), 20.0);
        QCOMPARE(ui::fontPixelSize(34), 23);
        // Six cells of 1000 / 6 units side by side: sizes differ by a pixel, edges are shared.
        int right = 0;
        for (int i = 0; i < 6; ++i) {
            const QRect r = ui::edgeRect(i * 1000.0 / 6, 0, 1000.0 / 6, 10);
            QCOMPARE(r.left(), right);
            right = r.left() + r.width();
        }
        QCOMPARE(right, 1000);
        QWidget window;
        window.resize(960, 540);
        window.show();
        QSignalSpy changed(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged);
        ui::Screen::track(&window);
        QCOMPARE(ui::w(1920), 960.0);
        window.resize(1920, 1080);
        QCOMPARE(ui::h(1080), 1080.0);
        QCOMPARE(changed.count(), 2);
        ui::Screen::track(nullptr);
        ui::Screen::setWindowSize(QSize(1280, 720));
    }

    // An opaque view copies what stays on screen and paints only what comes into view and what the
    // layer over it covers; what the window then holds is what a full repaint draws.
    void opaqueViewCopiesWhatStaysOnScreen_data() {
        QTest::addColumn<AxisDirection>("axis");
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QList<double>>("offsets");
        QTest::newRow("down, one item then back")
            << AxisDirection::Down << true << QList<double>{100, 0};
        QTest::newRow("down, part of an item")
            << AxisDirection::Down << true << QList<double>{37, 74, 160};
        QTest::newRow("up") << AxisDirection::Up << true << QList<double>{100, 137};
        QTest::newRow("left") << AxisDirection::Left << true << QList<double>{100, 30};
        QTest::newRow("right") << AxisDirection::Right << true << QList<double>{63, 163};
        QTest::newRow("see-through view repaints")
            << AxisDirection::Down << false << QList<double>{100};
    }
    void opaqueViewCopiesWhatStaysOnScreen() {
        QFETCH(AxisDirection, axis);
        QFETCH(bool, opaque);
        QFETCH(QList<double>, offsets);
        const bool h = ui::isHorizontal(axis);
        // The page in the application's toast overlay, as the program's pages are.
        auto* page = new QWidget;
        ui::ToastOverlay root(page);
        page->setAutoFillBackground(true);
        root.resize(700, 700);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, QColor(20, 30, 40));
        page->setPalette(pal);
        int paints = 0;
        std::vector<QPointer<Tile>> tiles(40);
        auto* view = new ScrollView(axis, page);
        view->setAutoFillBackground(opaque);
        view->setGeometry(20, 20, h ? 500 : 200, h ? 200 : 500);
        view->setCacheExtent(100);
        view->setItemBuilder([](int, double) { return 100.0; },
                             [&](int i) {
                                 tiles[size_t(i)] = new Tile(i, &paints);
                                 return tiles[size_t(i)].data();
                             });
        view->setItemCount(40);
        // Over the view's first 30 pixels (across a vertical view, along a horizontal one), and
        // over the window beyond.
        auto* veil = new Veil(page);
        veil->setGeometry(h ? QRect(0, 0, 50, 700) : QRect(0, 0, 700, 50));
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        fixture::App::settle();
        auto inView = [&](const Tile* t) {
            const QRect r(t->mapTo(&root, QPoint(0, 0)), t->size());
            return QRect(view->mapTo(&root, QPoint(0, 0)), view->size()).contains(r);
        };
        auto underVeil = [&](const Tile* t) {
            return QRect(t->mapTo(page, QPoint(0, 0)), t->size()).intersects(veil->geometry());
        };
        for (double offset : offsets) {
            // In view and clear of the veil before and after the jump: its pixels can be copied.
            std::vector<std::pair<QPointer<Tile>, int>> staying;
            for (const auto& t : tiles)
                if (t && inView(t) && !underVeil(t)) staying.emplace_back(t, t->count);
            view->jumpTo(offset);
            fixture::App::settle();
            int stayedQuiet = 0, repainted = 0;
            for (const auto& [t, before] : staying) {
                if (!t || !inView(t) || underVeil(t)) continue;
                (t->count == before ? stayedQuiet : repainted)++;
            }
            if (opaque) {
                QVERIFY2(stayedQuiet > 0, "no item stayed in view clear of the veil");
                QCOMPARE(repainted, 0);
            } else {
                QCOMPARE(stayedQuiet, 0);
            }
            // The window's pixels as the backing store holds them, against a fresh render.
            const QImage shown = root.screen()
                                     ->grabWindow(root.winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage fresh = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), fresh.size());
            QVERIFY2(shown == fresh, qPrintable(QStringLiteral("offset %1").arg(offset)));
        }
        QVERIFY(paints > 0);
        // A toast still shows over the page.
        QWidget* layer = nullptr;
        for (QWidget* w : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != page) layer = w;
        QVERIFY(layer && !layer->isVisible());
        auto* toast = new QWidget(layer);
        QVERIFY(layer->isVisible());
        delete toast;
        QVERIFY(!layer->isVisible());
    }

    // A new scale keeps what a list showed: the item at its leading edge, at the same fraction
    // of that item, however much longer every item grows.
    void aNewScaleKeepsTheLeadingItem() {
        ui::Screen::setWindowSize(QSize(1280, 720));
        QWidget box;
        box.resize(400, 300);
        auto* view = new ScrollView(AxisDirection::Down, &box);
        view->setGeometry(0, 0, 400, 300);
        view->setItemBuilder([](int, double) { return ui::w(150); },
                             [](int) { return new QWidget; });
        view->setItemCount(40);
        box.show();
        view->jumpTo(ui::w(150) * 10.5);  // halfway into item 10
        ui::Screen::setWindowSize(QSize(1920, 1080));
        view->invalidateExtents();
        QCOMPARE(view->offset(), 150 * 10.5);
        ui::Screen::setWindowSize(QSize(1280, 720));
        view->invalidateExtents();
        QCOMPARE(view->offset(), 100 * 10.5);
        // The next scroll is the viewer's again.
        view->jumpTo(30);
        view->invalidateExtents();
        QCOMPARE(view->offset(), 30.0);
    }
};

QTEST_MAIN(ScrollTest)
#include "test_scroll.moc"
