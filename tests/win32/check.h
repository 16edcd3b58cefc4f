#pragma once
// A small test runner for the Windows tests, which run under wine without Qt: named cases, checks
// that report and go on, and an exit code that counts the failed cases.

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace check {

inline int& caseFailures() {
    static int failures = 0;
    return failures;
}

inline void fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: FAILED %s\n", file, line, what.c_str());
    std::fflush(stderr);
    ++caseFailures();
}

template <typename A, typename B>
void equal(const A& actual, const B& expected, const char* text, const char* file, int line) {
    if (actual == expected) return;
    std::ostringstream out;
    out << text << ": got " << actual << ", expected " << expected;
    fail(file, line, out.str());
}

struct Case {
    const char* name;
    std::function<void()> run;
};

// Runs every case (or those named on the command line) and gives the number that failed.
inline int run(const std::vector<Case>& cases, int argc, wchar_t** argv) {
    int failed = 0;
    for (const Case& c : cases) {
        if (argc > 1) {
            bool named = false;
            for (int i = 1; i < argc; ++i) {
                named |= std::wstring(argv[i]) ==
                         std::wstring(c.name, c.name + std::char_traits<char>::length(c.name));
            }
            if (!named) continue;
        }
        caseFailures() = 0;
        c.run();
        std::printf("%s %s\n", caseFailures() ? "FAIL" : "PASS", c.name);
        std::fflush(stdout);
        if (caseFailures()) ++failed;
    }
    return failed;
}

}  // namespace check

#define CHECK(condition) ((condition) ? void() : check::fail(__FILE__, __LINE__, #condition))
#define CHECK_EQ(actual, expected) \
    check::equal((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
