#pragma once
// Every test program runs its tests under the painter guard: a test in which Qt warns of its
// painter ("QPainter::begin: A paint device can only be painted by one painter at a time", and
// the like) fails. Such a warning means some drawing was skipped, which a test that looks only
// at the program's state would never see.
//
// The build puts this header before every source of a test (velmor_add_test), so QTEST_MAIN and
// its kin start the tests through runTests(). Qt Test replaces the message handler when it
// starts logging, before the first test: the guard goes on top of Qt Test's own handler then,
// and hands every message on to it.

#include <QtTest/qtest.h>

namespace support {

// QTest::qExec with the guard installed for the run of the tests.
int runTests(QObject* testObject, int argc, char** argv);

// The lead of the messages that fail a test.
inline constexpr char kPainterWarning[] = "QPainter::";

}  // namespace support

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                \
    int main(int argc, char* argv[]) {                                     \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                            \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        __VA_ARGS__                                                        \
        TestObject tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return support::runTests(&tc, argc, argv);                         \
    }
