#include "kit/console.h"

#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>
#include <cstdio>

// Standard output goes to a file for the length of one test; its bytes are read through the
// descriptor, so what stdio still holds unflushed is not seen.
class StdoutCapture {
  public:
    StdoutCapture() {
        file_.open();
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QByteArray written() {
        QFile reader(file_.fileName());
        reader.open(QIODevice::ReadOnly);
        return reader.readAll();
    }

  private:
    QTemporaryFile file_;
    int saved_ = -1;
};

class ConsoleTest : public QObject {
    Q_OBJECT
  private slots:
    void printWritesOneFlushedLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QStringLiteral("deleteing---") << QByteArray("deleteing---\n");
        QTest::newRow("chinese") << QStringLiteral("获取数据失败: 404")
                                 << QByteArray(
                                        "\xE8\x8E\xB7\xE5\x8F\x96\xE6\x95\xB0\xE6\x8D\xAE"
                                        "\xE5\xA4\xB1\xE8\xB4\xA5: 404\n");
        QTest::newRow("empty") << QString() << QByteArray("\n");
        // A NUL from the service's text does not end the line early nor swallow its break.
        QTest::newRow("nul") << QString::fromUtf16(u"a\0b", 3) << QByteArray("a\0b\n", 4);
    }
    void printWritesOneFlushedLine() {
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);
        StdoutCapture capture;
        kit::print(line);
        QCOMPARE(capture.written(), bytes);
    }

    void linesFollowInOrder() {
        StdoutCapture capture;
        kit::print(QStringLiteral("-duration---12"));
        kit::print(QStringLiteral("-position---3"));
        QCOMPARE(capture.written(), QByteArray("-duration---12\n-position---3\n"));
    }
};

QTEST_GUILESS_MAIN(ConsoleTest)
#include "test_console.moc"
