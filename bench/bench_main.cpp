// The benchmark binary's entry: runs every registered benchmark, then prints
// one table with each figure as milliseconds per call, as GB/s and as a
// fraction of the memcpy, of the read-only stream and, where the group has
// one, of the count-only pass of its group, all measured in the same run,
// with the number of maxima where the benchmark reports one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_common.h"

namespace mexkit_bench {

namespace {

std::set<std::string>& registeredGroups() {
    static std::set<std::string> groups;
    return groups;
}

// A buffer touched once so that page faults stay out of the timed loop.
std::unique_ptr<unsigned char[]> touchedBuffer(size_t bytes) {
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
    std::memset(buffer.get(), 1, bytes);
    return buffer;
}

}  // namespace

void registerBaselines(const std::string& group, size_t bytes) {
    if (!registeredGroups().insert(group).second) return;
    benchmark::RegisterBenchmark((group + "/memcpy").c_str(), [bytes](benchmark::State& state) {
        auto source = touchedBuffer(bytes);
        auto destination = touchedBuffer(bytes);
        for (auto _ : state) {
            std::memcpy(destination.get(), source.get(), bytes);
            benchmark::DoNotOptimize(destination.get());
            benchmark::ClobberMemory();
        }
        setBytes(state, 2.0 * static_cast<double>(bytes));
    });
    benchmark::RegisterBenchmark((group + "/read").c_str(), [bytes](benchmark::State& state) {
        auto source = touchedBuffer(bytes);
        const size_t words = bytes / sizeof(uint64_t);
        for (auto _ : state) {
            const uint64_t* p = reinterpret_cast<const uint64_t*>(source.get());
            uint64_t a = 0, b = 0, c = 0, d = 0;
            size_t i = 0;
            for (; i + 4 <= words; i += 4) {
                a += p[i];
                b += p[i + 1];
                c += p[i + 2];
                d += p[i + 3];
            }
            for (; i < words; ++i) a += p[i];
            benchmark::DoNotOptimize(a + b + c + d);
        }
        setBytes(state, static_cast<double>(bytes));
    });
}

namespace {

// Collects bytes per second by benchmark name while printing as usual.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark; otherwise
        // its single run does.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (figures_.find(name) == figures_.end()) order_.push_back(name);
            if (median || medians_.count(name) == 0) {
                figures_[name] = it->second.value;
                milliseconds_[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                    1e3;
                auto maxima = run.counters.find("maxima");
                if (maxima != run.counters.end()) maxima_[name] = maxima->second.value;
            }
            if (median) medians_.insert(name);
        }
    }

    void printTable() const {
        std::printf("\n%-48s %9s %8s %8s %8s %8s %9s\n", "benchmark", "ms", "GB/s", "x memcpy",
                    "x read", "x count", "maxima");
        for (const std::string& name : order_) {
            const size_t slash = name.rfind('/');
            const std::string group = slash == std::string::npos ? name : name.substr(0, slash);
            std::printf("%-48s %9.3f %8.2f", name.c_str(), milliseconds_.at(name),
                        figures_.at(name) / 1e9);
            for (const char* base : {"/memcpy", "/read", "/count-only"}) {
                auto it = figures_.find(group + base);
                if (it != figures_.end() && it->second > 0) {
                    std::printf(" %8.2f", figures_.at(name) / it->second);
                } else {
                    std::printf(" %8s", "-");
                }
            }
            auto maxima = maxima_.find(name);
            if (maxima != maxima_.end()) {
                std::printf(" %9.0f\n", maxima->second);
            } else {
                std::printf(" %9s\n", "-");
            }
        }
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, double> figures_;       // bytes per second
    std::map<std::string, double> milliseconds_;  // per iteration
    std::map<std::string, double> maxima_;
    std::set<std::string> medians_;
};

}  // namespace

}  // namespace mexkit_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    mexkit_bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}
