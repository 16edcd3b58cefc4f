// Decoding reply bodies on the UI thread, per MiB of input, for three shapes:
//  - flat: an 8 MiB array of numbers and short texts (the yardstick);
//  - deep: 8 MiB of chains nested 200 levels deep (100 objects and 100 arrays);
//  - many keys: 120 objects of 10,000 keys each (about 15 MiB), a large detail reply or settings
//    file at the key limit.
// Beside each, the bare library's own parser (nlohmann::json, keys in a sorted map) on the same
// bytes. Then what the developer log adds for the many-key reply: its head (2,048 bytes) and the
// whole masked body, as a print shows it. "s_per_MiB" is the time per MiB of input; peak memory
// (ru_maxrss) is reported as a counter.

#include "kit/config.h"
#include "kit/http_client.h"
#include "kit/json.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

const std::string& flat() {
    static const std::string body = [] {
        std::string out = "[";
        for (int i = 0; out.size() < 8 * kMiB; ++i) {
            if (i) out += ',';
            out += i % 2 ? std::to_string(i * 37) : "\"item " + std::to_string(i) + "\"";
        }
        return out + "]";
    }();
    return body;
}

const std::string& deep() {
    static const std::string body = [] {
        std::string chain;
        for (int level = 0; level < 100; ++level) chain += "{\"a\":[";
        chain += "1";
        for (int level = 0; level < 100; ++level) chain += "]}";
        std::string out = "[";
        for (int i = 0; out.size() < 8 * kMiB; ++i) out += (i ? "," : "") + chain;
        return out + "]";
    }();
    return body;
}

const std::string& manyKeys() {
    static const std::string body = [] {
        std::string out = "{\"code\":1,\"data\":[";
        for (int o = 0; o < 120; ++o) {
            out += o ? ",{" : "{";
            for (int k = 0; k < kit::json::kMaxKeys; ++k) {
                if (k) out += ',';
                out += "\"field_" + std::to_string(k) + "\":" + std::to_string(k);
            }
            out += '}';
        }
        return out + "]}";
    }();
    return body;
}

void report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
    state.counters["s_per_MiB"] =
        benchmark::Counter(double(bytes) / kMiB, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
}

// The first pass over a large body pays for the process's heap growing page by page, which
// would land on whichever case runs first.
template <class F>
void warmUp(F&& decode) {
    for (int i = 0; i < 2; ++i) benchmark::DoNotOptimize(decode());
}

template <const std::string& (*Input)()>
void ourDecode(benchmark::State& state) {
    const std::string& body = Input();
    warmUp([&] { return kit::json::decode(body); });
    for (auto _ : state) {
        kit::json::Decoded d = kit::json::decode(body);
        if (!d) state.SkipWithError(d.error->what());
        benchmark::DoNotOptimize(d.value);
    }
    report(state, body.size());
}

template <const std::string& (*Input)()>
void bareLibrary(benchmark::State& state) {
    const std::string& body = Input();
    warmUp([&] { return nlohmann::json::parse(body); });
    for (auto _ : state) {
        nlohmann::json value = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(value);
    }
    report(state, body.size());
}

kit::HttpReply manyKeyReply() {
    kit::HttpReply reply;
    reply.status = 200;
    reply.body = kit::json::decode(manyKeys()).value;
    return reply;
}

void logHead(benchmark::State& state) {
    const kit::HttpReply reply = manyKeyReply();
    for (auto _ : state) benchmark::DoNotOptimize(kit::config::redactedBody(reply, 2048));
    report(state, manyKeys().size());
}

void maskedPrint(benchmark::State& state) {
    const kit::HttpReply reply = manyKeyReply();
    for (auto _ : state) benchmark::DoNotOptimize(kit::config::redactedBody(reply));
    report(state, manyKeys().size());
}

}  // namespace

BENCHMARK(ourDecode<flat>)->Name("decode/flat")->Unit(benchmark::kMillisecond);
BENCHMARK(bareLibrary<flat>)->Name("bare/flat")->Unit(benchmark::kMillisecond);
BENCHMARK(ourDecode<deep>)->Name("decode/deep")->Unit(benchmark::kMillisecond);
BENCHMARK(bareLibrary<deep>)->Name("bare/deep")->Unit(benchmark::kMillisecond);
BENCHMARK(ourDecode<manyKeys>)->Name("decode/many_keys")->Unit(benchmark::kMillisecond);
BENCHMARK(bareLibrary<manyKeys>)->Name("bare/many_keys")->Unit(benchmark::kMillisecond);
BENCHMARK(logHead)->Name("log_head/many_keys")->Unit(benchmark::kMillisecond);
BENCHMARK(maskedPrint)->Name("masked_print/many_keys")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
