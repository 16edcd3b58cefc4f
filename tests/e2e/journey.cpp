/*
 * Drives the program from outside and judges it by its log, the service's requests and pixels on
 * the screen. start() has to succeed first, since the other steps work on the process and window
 * it sets up. run() then takes each step through keys, awaits, shot and check, in that order, and
 * stops at the first failure. The waits go through pollUntil(), which asks a condition again until
 * it holds or the deadline passes. The log mark, the request mark and the set of taken requests
 * keep an old event from answering a later step.
 */
#include "journey.h"

#include "views/view_style.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {
// The least count from focusPixels() that run() takes for a focus look: a border 3 pixels wide and
// 50 tall gives just 150.
constexpr int kFocusPixels = 150;
}  // namespace

Journey::Journey() = default;

// The program stops before the service, so it does not run on against a service that has gone.
Journey::~Journey() {
    host_.stop();
    service_.stop();
}

QString Journey::shotPath(const QString& name) {
    const QDir dir(QStringLiteral(VELMOR_E2E_SHOTS_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name + QStringLiteral(".png"));
}

// The result is false in every case, so that callers can store the reason, dump both logs and
// leave with one return.
bool Journey::fail(const QString& why) {
    // Qt Test cuts long messages: the program's log goes to the test's output in full.
    failure_ = why;
    QString requests;
    for (const auto& r : service_.requests())
        requests += QUrl::fromPercentEncoding(QByteArray::fromStdString(r.target)) + u'\n';
    const QByteArray text =
        (QStringLiteral("--- the program's log ---\n") + host_.log().join(u'\n') +
         QStringLiteral("\n--- the service's requests ---\n") + requests +
         QStringLiteral("--- end ---\n"))
            .toUtf8();
    // Written by length and not as a format string: a percent sign in a log line or request comes
    // out as it is.
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return false;
}

bool Journey::start(const QStringList& extraEnvironment) {
    if (!x_.ok()) return fail(QStringLiteral("no X display"));
    // The service binds before the program starts, because its origin goes into the program's
    // environment below.
    if (service_.start() < 0) return fail(QStringLiteral("the content service did not bind"));
    QStringList env = extraEnvironment;
    env << QStringLiteral("VELMOR_API_BASE=") + QString::fromStdString(service_.origin())
        << QStringLiteral("VELMOR_WECHAT_QRCONNECT=") + QString::fromStdString(service_.origin()) +
               QStringLiteral("/connect/qrconnect");
    host_.start(HostProcess::hostPath(), {}, {}, {}, env);
    bool ended = false;
    // The poll's own result is not needed: ended and window_ tell an early exit, a focused window
    // and a passed deadline apart.
    pollUntil([&] {
        window_ = x_.windowOf(host_.pid());
        if (window_ && x_.isViewable(window_) && x_.focus(window_)) return true;
        // A window that was found but could not be shown or focused must not look like success
        // once the deadline passes.
        window_ = 0;
        ended = host_.process().state() == QProcess::NotRunning;
        return ended;
    });
    if (ended) return fail(QStringLiteral("the program ended before its window showed"));
    if (!window_) return fail(QStringLiteral("no focused window within the deadline"));
    return true;
}

// The condition is asked at least once, and the clock is read only between asks, so a slow
// condition can overrun the deadline. qWait() keeps the event loop running meanwhile, which
// QProcess needs to notice output and an exit.
bool Journey::pollUntil(const std::function<bool()>& done, int everyMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kDeadlineMs) return false;
        QTest::qWait(everyMs);
    }
    return true;
}

bool Journey::ensureWindow() {
    // Qt makes the window anew when the page first holds a web view (it needs a GL surface then).
    return pollUntil([this] {
        // The id is looked up again only when the old window is no longer viewable; a window that
        // already has the focus is left alone.
        if (!x_.isViewable(window_)) window_ = x_.windowOf(host_.pid());
        return x_.isViewable(window_) && (x_.hasFocus(window_) || x_.focus(window_));
    });
}

QRect Journey::geometry() const {
    return x_.geometry(window_);
}

// The pixels come from the screen at the window's place, so whatever lies over the window is in
// the shot too. ensureWindow() may itself wait up to the deadline, and the shot is taken even if
// it fails.
QImage Journey::grab() {
    ensureWindow();
    const QRect g = geometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int Journey::focusPixels(const QImage& shot, const QRect& region, QRgb look) {
    constexpr int kMinRun = 12;
    const QRect logo(24, 24, 50, 48);
    // With a look given, each channel may be off by 8. For the gold, red has only a lower bound
    // and blue only an upper one, which lets blended edge pixels through.
    auto gold = [&](int x, int y) {
        if (logo.contains(x, y) || (!region.isEmpty() && !region.contains(x, y))) return false;
        const QRgb c = shot.pixel(x, y);
        if (look != 0) {
            return std::abs(qRed(c) - qRed(look)) <= 8 && std::abs(qGreen(c) - qGreen(look)) <= 8 &&
                   std::abs(qBlue(c) - qBlue(look)) <= 8;
        }
        return qRed(c) >= qRed(views::kGold) - 20 &&
               std::abs(qGreen(c) - qGreen(views::kGold)) <= 15 &&
               qBlue(c) <= qBlue(views::kGold) + 47;
    };
    int n = 0;
    for (int x = 0; x < shot.width(); ++x) {
        int run = 0;
        // The loop goes one row past the last, where no pixel is read, so that a run touching the
        // bottom edge is still closed and counted.
        for (int y = kTitleStrip; y <= shot.height(); ++y) {
            if (y < shot.height() && gold(x, y)) {
                ++run;
                continue;
            }
            // A run of 11 adds nothing, a run of 12 adds all 12.
            if (run >= kMinRun) n += run;
            run = 0;
        }
    }
    return n;
}

bool Journey::isDrawn(const QImage& shot, const QRect& region, QRgb ground) {
    auto near = [ground](QRgb c, int tolerance) {
        return std::abs(qRed(c) - qRed(ground)) <= tolerance &&
               std::abs(qGreen(c) - qGreen(ground)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(ground)) <= tolerance;
    };
    // A region wholly outside the shot counts as not drawn.
    const QRect inside = region.intersected(shot.rect());
    if (inside.isEmpty()) return false;
    int drawn = 0, samples = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 4) {
        for (int x = inside.left(); x <= inside.right(); x += 4, ++samples)
            if (!near(shot.pixel(x, y), 16)) ++drawn;
    }
    const QRect ring = region.adjusted(-6, -6, 6, 6);
    int onGround = 0, ringSamples = 0;
    auto probe = [&](int x, int y) {
        // Ring points off the shot are left out, so a region at the window's edge is judged by the
        // rest of its ring.
        if (!shot.rect().contains(x, y)) return;
        ++ringSamples;
        if (near(shot.pixel(x, y), 4)) ++onGround;
    };
    for (int x = ring.left(); x <= ring.right(); x += 4) {
        probe(x, ring.top());
        probe(x, ring.bottom());
    }
    for (int y = ring.top(); y <= ring.bottom(); y += 4) {
        probe(ring.left(), y);
        probe(ring.right(), y);
    }
    // Half of the samples must differ from the ground and three quarters of the ring must match
    // it. A region of 202 x 310 wholly inside the shot has 51 x 78 = 3978 samples and needs 1989
    // drawn; its ring has 270 and needs 203. Without the test for zero, an empty ring would pass
    // as 0 >= 0.
    return drawn * 2 >= samples && ringSamples > 0 && onGround * 4 >= ringSamples * 3;
}

void Journey::mark() {
    logMark_ = int(host_.log().size());
    requestMark_ = service_.requests().size();
    // The set can be emptied because findRequest() no longer looks at indices before the new mark.
    matchedRequests_.clear();
}

int Journey::findLog(const QString& text, int from) const {
    const QStringList& lines = const_cast<HostProcess&>(host_).log();
    for (int i = std::max(0, from); i < lines.size(); ++i) {
        if (lines[i].contains(text)) return i;
    }
    return -1;
}

std::optional<size_t> Journey::findRequest(const Await& a, size_t from) const {
    const auto requests = service_.requests();
    const std::string path = "/api.php" + a.text.toStdString();
    for (size_t i = from; i < requests.size(); ++i) {
        // A request taken by an earlier await is passed over, so two equal awaits need two
        // requests.
        if (matchedRequests_.count(i)) continue;
        const auto& r = requests[i];
        if (a.text.endsWith(u'*')) {
            const std::string prefix = a.text.chopped(1).toStdString();
            if (r.path.rfind(prefix, 0) != 0 && r.path.rfind("/api.php" + prefix, 0) != 0) continue;
        } else if (r.path != path && r.path != a.text.toStdString()) {
            continue;
        }
        bool all = true;
        // The fields come in the query, a form or a JSON body.
        const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
        // Each field may be met by any of the three sources. A body that is not JSON parses to a
        // discarded value instead of throwing, and is then no object. Only JSON strings count:
        // {"code": 2468} does not meet the value "2468".
        for (const auto& [key, value] : a.fields) {
            const auto q = r.queryValue(key);
            const auto f = r.form.find(key);
            const bool inBody = body.is_object() && body.contains(key) && body[key].is_string() &&
                                body[key].get<std::string>() == value;
            if (!(q && *q == value) && !(f != r.form.end() && f->second == value) && !inBody)
                all = false;
        }
        if (all) return i;
    }
    return std::nullopt;
}

bool Journey::awaitOne(const Await& a, QString* why) {
    bool ended = false;
    const bool seenIt = pollUntil(
        [&] {
            // Asked before the process state, so that what came just before an exit still counts.
            // An exit ends the poll at once instead of using up the deadline.
            if (seen(a)) return true;
            ended = host_.process().state() == QProcess::NotRunning;
            return ended;
        },
        20);
    if (seenIt && !ended) return true;
    *why = (ended ? QStringLiteral("the program ended while awaiting ")
                  : QStringLiteral("not seen within the deadline: ")) +
           a.text;
    return false;
}

bool Journey::seen(const Await& a) {
    switch (a.kind) {
        case Await::Kind::Nothing:
            return true;
        case Await::Kind::LogLine:
            if (const int i = findLog(a.text, logMark_); i >= 0) {
                // The mark moves past the match: a hit at index 41 makes the next search begin at
                // 42, and lines skipped on the way can no longer match.
                logMark_ = i + 1;
                lastMatch_ = host_.log()[i];
                return true;
            }
            break;
        case Await::Kind::NewWindow:
            // window_ must still hold the old id here. ensureWindow(), and grab() through it, take
            // up the new window themselves once the old one is not viewable, so this await belongs
            // before any that shoots the screen.
            if (const unsigned long w = x_.windowOf(host_.pid());
                w && w != window_ && x_.isViewable(w) && x_.focus(w)) {
                window_ = w;
                return true;
            }
            break;
        case Await::Kind::Drawn:
            if (isDrawn(grab(), a.region, a.ground)) return true;
            break;
        case Await::Kind::Request:
            // The service serves requests side by side, so its log need not keep the
            // order in which the program sent them: a step's requests match in any order,
            // each once.
            if (const auto i = findRequest(a, requestMark_)) {
                matchedRequests_.insert(*i);
                // The target keeps the query, where idInLastMatch() looks for the id.
                lastMatch_ = QString::fromStdString(service_.requests()[*i].target);
                return true;
            }
            break;
    }
    return false;
}

bool Journey::run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        const QString where = QStringLiteral("step \"%1\": ").arg(step.what);
        // What the keys cause comes after them; a step without keys awaits what may already
        // have come since the step before.
        if (!step.keys.isEmpty()) mark();
        // The window is checked before each key, since the key before it may have made the program
        // replace it.
        for (const QString& key : step.keys) {
            if (!ensureWindow())
                return fail(where + QStringLiteral("the window lost the keyboard"));
            if (!x_.key(key)) return fail(where + QStringLiteral("no such key ") + key);
        }
        for (const Await& a : step.awaits) {
            QString why;
            if (!awaitOne(a, &why)) return fail(where + why);
        }
        // A step that names where the focus must be waits for it there, shot or not: a page
        // lays out what a key changed on its next frame, and the next step's keys must not
        // reach it before (a key sent early moves from the old layout).
        const bool awaitsLook = step.focusLook && (!step.shot.isEmpty() || !step.focusIn.isEmpty());
        if (!step.shot.isEmpty() || awaitsLook) {
            // The awaited line comes before the frame that shows it: the shot is taken once the
            // focus look is on the screen.
            QImage shot;
            // Without a look to await, the first grab ends the poll. After a miss, shot holds the
            // last screen seen.
            const bool missed = !pollUntil([&] {
                shot = grab();
                return !awaitsLook || focusPixels(shot, step.focusIn, step.look) >= kFocusPixels;
            });
            lastShot_ = shot;
            // A step without a shot of its own keeps its screen only when it failed.
            QString name = step.shot;
            // "the pad's first key" becomes "missed-the-pad-s-first-key".
            if (name.isEmpty() && missed)
                name = QStringLiteral("missed-") +
                       QString(step.what).replace(QRegularExpression(QStringLiteral("\\W+")),
                                                  QStringLiteral("-"));
            if (!name.isEmpty()) shot.save(shotPath(name));
            if (missed) return fail(where + QStringLiteral("no focus look in the shot ") + name);
        }
        // The check comes last, so it can read this step's last match and shot.
        if (step.check) {
            if (const QString why = step.check(*this); !why.isEmpty()) return fail(where + why);
        }
    }
    return true;
}

// "/video-detail?id=1001" gives "1001"; a match without such a parameter gives an empty string.
// The leading ? or & keeps a name that merely ends in "id" from counting.
QString Journey::idInLastMatch() const {
    static const QRegularExpression id(QStringLiteral("[?&]id=([0-9]+)"));
    return id.match(lastMatch_).captured(1);
}

QString Journey::pictureMoves() {
    // The video fills the window; the strip and the edges may carry the player's own controls.
    const QRect area = QRect(QPoint(0, 0), geometry().size()).adjusted(40, 60, -40, -60);
    auto lit = [&](const QImage& shot) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); y += 8)
            for (int x = area.left(); x <= area.right(); x += 8)
                if (qGray(shot.pixel(x, y)) > 40) ++n;
        return n;
    };
    auto differing = [&](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int x = area.left(); x <= area.right(); x += 4)
                if (a.pixel(x, y) != b.pixel(x, y)) ++n;
        return n;
    };
    // The same grid of 8 as in lit(). A window of 1280 x 720 leaves an area of 1200 x 600, so 150
    // x 75 = 11250 samples, of which 2812 must be lit.
    const int samples = (area.width() / 8) * (area.height() / 8);
    QImage first;
    if (!pollUntil([&] { return lit(first = grab()) >= samples / 4; }))
        return QStringLiteral("no picture in the video area");
    first.save(shotPath(QStringLiteral("player")));
    QImage later;
    // Each later shot is compared with the first, not with the one before it, so slow changes add
    // up to the 200 points.
    if (!pollUntil([&] { return differing(first, later = grab()) >= 200; }))
        return QStringLiteral("the picture stood still");
    later.save(shotPath(QStringLiteral("player-later")));
    return {};
}
