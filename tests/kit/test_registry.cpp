/*
 * Checks the rules of kit::Registry: the first registration of a type wins, tags separate
 * instances, lazy entries are built on lookup, and registrations end with the route that owns
 * them. The registry is a single instance for the whole process, so init() empties it before each
 * test. Controllers write their life cycle calls to a shared journal, which the tests compare. The
 * last two tests let a real navigator set the owners instead of doing it by hand.
 */
#include "kit/navigator.h"
#include "kit/registry.h"

#include <QApplication>
#include <QTest>

using kit::Registry;

namespace {
QStringList journal;

class Probe : public kit::Controller {
  public:
    explicit Probe(QString name = "probe") : name_(std::move(name)) {}
    void onInit() override { journal << name_ + ":init"; }
    void onReady() override { journal << name_ + ":ready"; }
    void onClose() override { journal << name_ + ":close"; }
    QString name_;
};
class Other : public Probe {
  public:
    Other() : Probe("other") {}
};
// Not a controller: the registry takes any type, and this one has no life cycle calls to record.
struct Plain {
    int value = 0;
};
}  // namespace

class RegistryTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // The reset comes before the clear, so anything that controllers left from the last test
        // write while closing is wiped too.
        Registry::instance().reset();
        journal.clear();
    }

    void firstRegistrationWins() {
        auto first = kit::put(std::make_shared<Probe>("a"));
        // The second object is discarded and the caller gets the registered one, so callers must
        // use the return value, not what they passed in.
        auto second = kit::put(std::make_shared<Probe>("b"));
        QCOMPARE(first.get(), second.get());
        QCOMPARE(kit::find<Probe>()->name_, QString("a"));
        // Tags keep instances apart.
        kit::put(std::make_shared<Probe>("tagged"), "7");
        QCOMPARE(kit::find<Probe>("7")->name_, QString("tagged"));
        QCOMPARE(kit::find<Probe>()->name_, QString("a"));
    }

    void missingLookupThrowsWithTypeName() {
        QVERIFY(!kit::isRegistered<Plain>());
        try {
            kit::find<Plain>("x");
            // Reached only if the lookup returned; it fails the test and leaves the function.
            QFAIL("no exception");
        } catch (const kit::NotRegistered& e) {
            QVERIFY(QString(e.what()).contains("Plain"));
            QVERIFY(QString(e.what()).contains("\"x\""));
        }
    }

    void lifecycleOrder() {
        kit::put(std::make_shared<Probe>());
        // onInit has run by the time put() returns, but onReady waits for the event loop, which
        // the retrying comparison below keeps running.
        QCOMPARE(journal, QStringList{"probe:init"});
        QTRY_COMPARE(journal, (QStringList{"probe:init", "probe:ready"}));
        kit::Registry::instance().remove<Probe>();
        QCOMPARE(journal, (QStringList{"probe:init", "probe:ready", "probe:close"}));
    }

    void lazyRunsAtFirstLookup() {
        int made = 0;
        Registry::instance().lazyPut<Probe>([&] {
            ++made;
            return std::make_shared<Probe>("lazy");
        });
        // Asking whether the type is registered must say yes without running the factory, as the
        // untouched count and journal show.
        QVERIFY(kit::isRegistered<Probe>());
        QCOMPARE(made, 0);
        QVERIFY(journal.isEmpty());
        kit::find<Probe>();
        kit::find<Probe>();
        QCOMPARE(made, 1);
        QCOMPARE(journal, QStringList{"lazy:init"});
    }

    void ownerRuleAndReleaseException() {
        // An owner is only an address to the registry, so two local integers can stand for routes.
        int routeA = 0, routeB = 0;
        std::shared_ptr<Probe> held;
        {
            Registry::OwnerScope scope(&routeA);
            held = kit::put(std::make_shared<Probe>("a"));
        }
        {
            // Route B registers the same type: A's instance stays, still owned by A.
            Registry::OwnerScope scope(&routeB);
            QCOMPARE(kit::put(std::make_shared<Probe>("b"))->name_, QString("a"));
        }
        // Closing A releases it although B uses it; B's reference keeps the object alive.
        std::weak_ptr<Probe> weak = held;
        // Release takes two steps: marking lets a new registration replace the instance, and
        // releaseOwner() later drops what the owner still has.
        Registry::instance().markOwnerForRelease(&routeA);
        {
            // A registration while A's instance is marked for release replaces it.
            Registry::OwnerScope scope(&routeB);
            QCOMPARE(kit::put(std::make_shared<Probe>("b"))->name_, QString("b"));
        }
        // The replacement itself closed A's instance, before releaseOwner() is called.
        QVERIFY(journal.contains("a:close"));
        // Must not touch the entry that replaced A's, since that one belongs to B.
        Registry::instance().releaseOwner(&routeA);
        QCOMPARE(kit::find<Probe>()->name_, QString("b"));
        QVERIFY(!weak.expired());
        // This was the last strong reference; the weak pointer expiring right after shows that the
        // registry kept none.
        held.reset();
        QVERIFY(weak.expired());
        Registry::instance().markOwnerForRelease(&routeB);
        Registry::instance().releaseOwner(&routeB);
        QVERIFY(!kit::isRegistered<Probe>());
    }

    void startupObjectsBelongToNoRoute() {
        // Registered outside any OwnerScope, so it has no owner and releasing a route passes it
        // by.
        kit::put(std::make_shared<Plain>());
        int route = 0;
        Registry::instance().markOwnerForRelease(&route);
        Registry::instance().releaseOwner(&route);
        QVERIFY(kit::isRegistered<Plain>());
    }

    void pageRegistrationsEndWithTheirRoute() {
        QWidget host;
        host.resize(400, 300);
        kit::Navigator nav;
        nav.setHost(&host);
        nav.setRoutes({{"/", [] { return new QWidget; }, {}},
                       {"/page",
                        [] {
                            // No OwnerScope is opened here: the navigator makes the route the
                            // owner while it runs the page builder, which is why back() ends the
                            // registration.
                            kit::put(std::make_shared<Other>());
                            return new QWidget;
                        },
                        {}}});
        nav.start("/");
        nav.push("/page");
        QVERIFY(kit::isRegistered<Other>());
        nav.back();
        QVERIFY(!kit::isRegistered<Other>());
        QVERIFY(journal.contains("other:close"));
    }

    void clearAndPushRebuildsFreshControllers() {
        QWidget host;
        kit::Navigator nav;
        nav.setHost(&host);
        int built = 0;
        nav.setRoutes({{"/",
                        [&] {
                            // The count goes into the name, so the first build registers "home1"
                            // and the second "home2".
                            kit::put(std::make_shared<Probe>(QString("home%1").arg(++built)));
                            return new QWidget;
                        },
                        {}}});
        nav.start("/");
        // The new page is built while the old controller is still registered. Unless the old route
        // were marked first, "home1" would win and then be released with its route, leaving the
        // new page with none.
        nav.clearAndPush("/");
        QCOMPARE(nav.stack().size(), 1);
        QCOMPARE(kit::find<Probe>()->name_, QString("home2"));
        QVERIFY(journal.contains("home1:close"));
        QVERIFY(!journal.contains("home2:close"));
    }
};

QTEST_MAIN(RegistryTest)
#include "test_registry.moc"
