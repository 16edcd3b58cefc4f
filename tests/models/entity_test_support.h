#pragma once
// Table helpers for the entity tests: a fixture goes in as JSON text, and what comes out is either
// the entity written back by toJson (as JSON text, so key order and number kinds are compared) or
// the path of the parse error.

#include "kit/json.h"

#include <QString>
#include <QTest>

#include <functional>
#include <map>

struct Outcome {
    bool ok = false;
    QString written;    // toJson of the parsed entity, compact
    QString errorPath;  // where the parse failed
};

template <class E>
Outcome parseAndWrite(const kit::json::Json& in) {
    auto parsed = kit::json::tryParse<E>(in);
    if (!parsed) return {false, {}, QString::fromStdString(parsed.error->path())};
    return {true, QString::fromStdString(parsed->toJson().dump()), {}};
}

using Codecs = std::map<QString, std::function<Outcome(const kit::json::Json&)>>;

// Parses a fixture written in the test; a typo in a fixture fails the test, not the parser.
inline kit::json::Json fixture(const QByteArray& text) {
    auto decoded = kit::json::decode(text);
    if (!decoded) qFatal("bad fixture: %s", decoded.error->what());
    return decoded.value;
}

inline QString compact(const QByteArray& text) {
    return QString::fromStdString(fixture(text).dump());
}

// Rows: entity, fixture, expected written JSON (empty: the fixture itself).
inline void addRoundTripColumns() {
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
}

inline void checkRoundTrip(const Codecs& codecs) {
    QFETCH(QString, entity);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QVERIFY2(codecs.count(entity), qPrintable(entity));
    const Outcome out = codecs.at(entity)(fixture(input));
    QVERIFY2(out.ok, qPrintable("failed at " + out.errorPath));
    QCOMPARE(out.written, compact(expected.isEmpty() ? input : expected));
}

// Rows: entity, fixture, path of the expected error.
inline void addRejectColumns() {
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("errorPath");
}

inline void checkRejected(const Codecs& codecs) {
    QFETCH(QString, entity);
    QFETCH(QByteArray, input);
    QFETCH(QString, errorPath);
    QVERIFY2(codecs.count(entity), qPrintable(entity));
    const Outcome out = codecs.at(entity)(fixture(input));
    QVERIFY2(!out.ok, qPrintable("parsed: " + out.written));
    QCOMPARE(out.errorPath, errorPath);
}
