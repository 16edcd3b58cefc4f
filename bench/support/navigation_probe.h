#pragma once
// For the probes preloaded into `video` that walk its pages: makes the probe once the application
// object exists, when the launcher asked for a report, and hands it the navigation's log lines
// ("velmor.navigation"), which tell which page a push or pop has reached. They are logged in the
// middle of the push, so the probe hears each on the next turn of the UI thread, once the page is
// in place; every other message goes on to the handler that was there before.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

namespace bench {

// Probe: a QObject made with the application as its parent, with navigation(const QString&).
template <class Probe>
void startNavigationProbe(QPointer<Probe>& probe) {
    if (qEnvironmentVariableIsEmpty("VELMOR_BENCH_REPORT")) return;
    probe = new Probe(QCoreApplication::instance());
    // The processes this one starts (the browser's) must neither load the probe nor write the
    // report.
    qunsetenv("LD_PRELOAD");
    qunsetenv("VELMOR_BENCH_REPORT");

    static QPointer<Probe>* heard = &probe;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (context.category && qstrcmp(context.category, "velmor.navigation") == 0) {
                QMetaObject::invokeMethod(
                    qApp,
                    [message] {
                        if (*heard) (*heard)->navigation(message);
                    },
                    Qt::QueuedConnection);
                return;
            }
            if (previous) previous(type, context, message);
        });
}

}  // namespace bench
