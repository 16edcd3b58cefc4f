#pragma once
// A user's journey through the real program: `video` runs as a child process on the test's X
// server, against a content service the test starts and watches. The journey is a table of
// steps: keys sent through XTest, then what to await (a line of the program's log, a route it
// pushed, a request the service received) and a screenshot of the window.

#include "host_process.h"
#include "service/content_service.h"
#include "x11_driver.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class Journey;

struct Await {
    enum class Kind { Nothing, LogLine, Request, NewWindow, Drawn };
    Kind kind = Kind::Nothing;
    // The log line's text, or the request's path (without "/api.php"; a final '*' matches any
    // rest).
    QString text;
    // Query or form fields the request must carry.
    std::vector<std::pair<std::string, std::string>> fields;
    // Where something stands on a page of the ground colour (window coordinates).
    QRect region = {};
    QRgb ground = 0;

    static Await nothing() { return {}; }
    static Await log(QString text) { return {Kind::LogLine, std::move(text), {}}; }
    // The navigator's own line for a route that became the top.
    static Await route(const QString& name) { return log(QStringLiteral("did push ") + name); }
    static Await popped(const QString& name) { return log(QStringLiteral("did pop ") + name); }
    // The program's own line for a reply it received (after the service logged the request).
    static Await reply(const QString& path) {
        return log(QStringLiteral("/api.php") + path + QStringLiteral(" -> 200"));
    }
    // Qt makes the program's X window anew when a page first holds a web view: keys sent while
    // the old one still stands are lost with it, so a step that opens such a page awaits this.
    static Await newWindow() { return {Kind::NewWindow, QStringLiteral("a new window"), {}}; }
    // Something stands in region (most of it is not the ground) on a page of that ground
    // colour (a ring just outside region mostly is): a page that fills its list after it shows
    // has filled it. The ring tells the page from the one before it, which may still be on the
    // screen.
    static Await drawn(const QRect& region, QRgb ground) {
        Await a;
        a.kind = Kind::Drawn;
        a.text = QStringLiteral("something drawn at (%1, %2, %3 x %4)")
                     .arg(region.x())
                     .arg(region.y())
                     .arg(region.width())
                     .arg(region.height());
        a.region = region;
        a.ground = ground;
        return a;
    }
    static Await request(QString path,
                         std::vector<std::pair<std::string, std::string>> fields = {}) {
        return {Kind::Request, std::move(path), std::move(fields)};
    }
};

struct Step {
    QString what = {};
    QStringList keys = {};  // X keysym names, sent in order
    // Awaited in order, each after the keys were sent; a log line also after the line before
    // it, a request in any order (the service serves requests side by side).
    std::vector<Await> awaits = {};
    QString shot = {};  // saved as <shot>.png when given
    // The shot must show the focus look; pages that give nothing the focus by themselves, the
    // player and notices over a dimmed page do not.
    bool focusLook = true;
    // Where the focus look must be, in window coordinates, when the page has gold of its own.
    // A step that gives it awaits the look there even without a shot, before the next step's
    // keys.
    QRect focusIn = {};
    // A page whose focus look is not gold gives its colour here.
    QRgb look = 0;
    // Runs after the awaits and the shot; returns why it failed, or nothing.
    std::function<QString(Journey&)> check = {};
};

class Journey {
  public:
    // A generous deadline: the journeys run beside the rest of the suite on a busy machine.
    static constexpr int kDeadlineMs = 30000;

    Journey();
    ~Journey();

    // Asks done every everyMs until it holds (true) or kDeadlineMs have passed (false). Real
    // time: the program is another process on a real X server, whose clock no test time drives.
    static bool pollUntil(const std::function<bool()>& done, int everyMs = 50);

    // Starts the service and the program, waits for the window and hands it the keyboard.
    // Use with QVERIFY(journey.start()); the reason of a failure goes to the test's log.
    bool start(const QStringList& extraEnvironment = {});
    // Runs the steps in order; false (with the step and the program's log) on the first failure.
    bool run(const std::vector<Step>& steps);

    service::ContentService& service() { return service_; }
    HostProcess& host() { return host_; }
    X11Driver& x() { return x_; }
    unsigned long window() const { return window_; }
    QRect geometry() const;

    // The window as it is on the screen now, in window coordinates.
    QImage grab();
    // The program's window, found again if it was made anew, with the keyboard.
    bool ensureWindow();
    // Pixels of the focus look's gold (the palette's, or blended at its edges) below the title
    // strip, in vertical runs of at least 12 pixels: the gold underlines of chosen tabs and
    // section titles are thinner and do not count, nor does the home page's logo.
    static int focusPixels(const QImage& shot, const QRect& region = {}, QRgb look = 0);
    // Whether the shot shows what Await::drawn awaits.
    static bool isDrawn(const QImage& shot, const QRect& region, QRgb ground);
    // The last screenshot a step took.
    const QImage& lastShot() const { return lastShot_; }
    static QString shotPath(const QString& name);

    // Log lines and requests that arrive from now on are the next step's.
    void mark();
    bool awaitOne(const Await& a, QString* why);
    // The log line or request path that the last await matched.
    const QString& lastMatch() const { return lastMatch_; }
    // Index of the first log line at or after from that contains text, or -1.
    int findLog(const QString& text, int from) const;

    // The id parameter of the route or request that the last await matched.
    QString idInLastMatch() const;
    // Two shots of the video area, player.png and player-later.png, differ; else why not.
    QString pictureMoves();

    QString failure() const { return failure_; }

  private:
    bool fail(const QString& why);
    // Whether what a is awaiting is there now (taking it, so that it matches once).
    bool seen(const Await& a);
    std::optional<size_t> findRequest(const Await& a, size_t from) const;

    service::ContentService service_;
    HostProcess host_;
    X11Driver x_;
    unsigned long window_ = 0;
    int logMark_ = 0;
    size_t requestMark_ = 0;
    std::set<size_t> matchedRequests_;  // since the mark
    QImage lastShot_;
    QString lastMatch_;
    QString failure_;
};

// Height of the window's own title strip; pages start below it.
inline constexpr int kTitleStrip = 32;
