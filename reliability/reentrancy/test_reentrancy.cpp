// Every module called from several threads at once, each thread on its own
// data, in a ThreadSanitizer build: the modules keep no state, so every
// result must equal, bit for bit, the single-threaded result for the same
// input, and the sanitizer must see no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "jobs.h"

namespace relthreads {

namespace {

std::vector<Job>& registry() {
    static std::vector<Job> all;
    return all;
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.ok == b.ok && a.id == b.id && a.data.size() == b.data.size() &&
           (a.data.empty() ||
            std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(double)) == 0);
}

}  // namespace

int registerJob(const char* module, RunFn run) {
    registry().push_back({module, run});
    return 0;
}

const std::vector<Job>& jobs() { return registry(); }

void append(Outcome& outcome, const standin::Array& array) {
    for (size_t d : array.dims()) outcome.data.push_back(static_cast<double>(d));
    const std::vector<double> values = array.values();
    outcome.data.insert(outcome.data.end(), values.begin(), values.end());
}

Outcome fromCall(const standin::CallResult& result) {
    Outcome outcome;
    outcome.ok = result.ok;
    outcome.id = result.id;
    for (const standin::Array& out : result.outputs) {
        if (out) append(outcome, out);
    }
    return outcome;
}

namespace {

TEST(Reentrancy, EveryModuleFromManyThreadsAtOnceGivesTheSingleThreadedBits) {
    const std::vector<Job>& all = jobs();
    ASSERT_FALSE(all.empty());
    constexpr int kSeeds = 6;
    constexpr int kThreads = 8;
    constexpr int kRounds = 2;

    std::vector<std::unique_ptr<standin::Plugin>> plugins;
    for (const Job& job : all)
        plugins.push_back(std::make_unique<standin::Plugin>(standin::pluginPath(job.module)));

    // Single-threaded results first.
    std::vector<std::vector<Outcome>> expected(all.size());
    for (size_t j = 0; j < all.size(); ++j) {
        for (int s = 0; s < kSeeds; ++s) {
            expected[j].push_back(all[j].run(*plugins[j], s));
            ASSERT_TRUE(expected[j].back().ok)
                << all[j].module << " seed " << s << ": " << expected[j].back().id;
        }
    }

    // Then every thread runs every (module, seed) pair, each starting at a
    // different pair so that different modules and inputs overlap in time.
    const size_t pairs = all.size() * kSeeds;
    std::atomic<bool> go{false};
    std::atomic<int> mismatches{0};
    std::mutex firstLock;
    std::string first;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < pairs; ++i) {
                    const size_t pair = (i + static_cast<size_t>(t) * 7 + round) % pairs;
                    const size_t j = pair / kSeeds;
                    const int s = static_cast<int>(pair % kSeeds);
                    const Outcome got = all[j].run(*plugins[j], s);
                    if (!sameOutcome(got, expected[j][s])) {
                        ++mismatches;
                        std::lock_guard<std::mutex> lock(firstLock);
                        if (first.empty())
                            first = all[j].module + " seed " + std::to_string(s) + " in thread " +
                                    std::to_string(t);
                    }
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0) << "first mismatch: " << first;
}

}  // namespace

}  // namespace relthreads
