// The posters' yardstick of bench_home_start: the least a Qt Widgets program does to show a set
// of posters in a window. It opens a 1280 x 720 window and writes to the file named by
// VELMOR_BENCH_REPORT (CLOCK_MONOTONIC nanoseconds, as the probe in `video` does, and the peak
// resident memory in KiB):
//   first_frame <ns> <kib> <cpu>  its first paint on screen is done (cpu: CPU time so far, ns)
//   posters <ns> <count> <kib>    the first paint that shows every poster; then it quits
// The posters are those of the file named by VELMOR_BENCH_POSTERS, one "<address> <width>" a
// line: each fetched over HTTP with its own request, all at once, and decoded off the UI thread
// to that width, as plainly as Qt allows.

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "process_stats.h"

namespace {

using bench::cpuNs;
using bench::monotonicNs;
using bench::peakKiB;

QImage decode(const QByteArray& bytes, int width) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize source = reader.size();
    if (source.isValid() && source.width() > 0)
        reader.setScaledSize(QSize(width, std::max(1, source.height() * width / source.width())));
    return reader.read();
}

class Window : public QWidget {
  public:
    explicit Window(std::FILE* report) : report_(report) {
        QFile list(qEnvironmentVariable("VELMOR_BENCH_POSTERS"));
        if (list.open(QIODevice::ReadOnly))
            for (const QByteArray& line : list.readAll().split('\n'))
                if (const QList<QByteArray> parts = line.trimmed().split(' '); parts.size() == 2)
                    fetch(QUrl(QString::fromUtf8(parts[0])), parts[1].toInt());
        images_.resize(wanted_);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        int x = 0, y = 0, rowHeight = 0, shown = 0;
        for (const QImage& image : images_) {
            if (image.isNull()) continue;
            if (x + image.width() > width()) x = 0, y += rowHeight, rowHeight = 0;
            p.drawImage(x, y, image);
            x += image.width();
            rowHeight = std::max(rowHeight, image.height());
            ++shown;
        }
        const QWindow* window = windowHandle();
        if (!window || !window->isExposed()) return;
        const bool first = !painted_;
        painted_ = true;
        const bool all = wanted_ > 0 && shown == wanted_ && !postersShown_;
        if (all) postersShown_ = true;
        if (!first && !all) return;
        // Like the probe: the frame is done once the paint event has returned.
        QTimer::singleShot(0, this, [this, first, all] {
            if (first) write("first_frame %lld %ld %lld\n", monotonicNs(), peakKiB(), cpuNs());
            if (all) write("posters %lld %d %ld\n", monotonicNs(), wanted_, peakKiB());
            if (wanted_ == 0 || postersShown_) QCoreApplication::quit();
        });
    }

  private:
    void fetch(const QUrl& url, int width) {
        const int index = wanted_++;
        QNetworkReply* reply = network_.get(QNetworkRequest(url));
        connect(reply, &QNetworkReply::finished, this, [this, reply, index, width] {
            reply->deleteLater();
            auto* watcher = new QFutureWatcher<QImage>(this);
            connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, index] {
                watcher->deleteLater();
                images_[size_t(index)] = watcher->result();
                update();
            });
            watcher->setFuture(QtConcurrent::run(decode, reply->readAll(), width));
        });
    }

    template <class... A>
    void write(const char* format, A... args) const {
        if (!report_) return;
        std::fprintf(report_, format, args...);
        std::fflush(report_);
    }

    std::FILE* report_;
    QNetworkAccessManager network_;
    std::vector<QImage> images_;
    int wanted_ = 0;
    bool painted_ = false;
    bool postersShown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::FILE* report = std::fopen(qgetenv("VELMOR_BENCH_REPORT").constData(), "w");
    Window window(report);
    window.resize(1280, 720);
    window.show();
    const int rc = app.exec();
    if (report) std::fclose(report);
    return rc;
}
