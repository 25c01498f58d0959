/*
 * Runs calls that a module must refuse and collects the error ids they end in. expectRejected gets
 * its module from plugin(), which keeps each one for the rest of the run, and hands the id of
 * every refused call to recordId. The ids gather in one set that has no lock, so record from one
 * thread; TearDown writes them out, sorted and without duplicates.
 */
#include "size_cases.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace relsize {

namespace {

std::set<std::string>& seenIds() {
    static std::set<std::string> ids;
    return ids;
}

// Writes the ids once every test has run.
class IdWriter : public ::testing::Environment {
public:
    void TearDown() override {
        const char* path = std::getenv("MEXKIT_RELIABILITY_IDS");
        if (path == nullptr || path[0] == '\0') return;
        FILE* file = std::fopen(path, "w");
        ASSERT_NE(file, nullptr) << "cannot write " << path;
        for (const std::string& id : seenIds()) std::fprintf(file, "%s\n", id.c_str());
        std::fclose(file);
    }
};

// Registered during static initialization, ahead of the tests; GoogleTest owns the environment
// from here and deletes it.
const auto* const kIdWriter = ::testing::AddGlobalTestEnvironment(new IdWriter);

}  // namespace

void recordId(const std::string& id) { seenIds().insert(id); }

const standin::Plugin& plugin(const std::string& module) {
    static std::map<std::string, std::unique_ptr<standin::Plugin>> plugins;
    auto& p = plugins[module];
    if (!p) p = std::make_unique<standin::Plugin>(standin::pluginPath(module));
    return *p;
}

void expectRejected(const std::string& module, const std::vector<Case>& cases) {
    const standin::Plugin& p = plugin(module);
    // Baseline taken before the loop, so that arrays the caller already holds do not count as
    // leaks.
    const size_t live = standin::liveArrays();
    for (const Case& c : cases) {
        std::vector<std::vector<double>> before;
        for (const standin::Array* a : c.args) before.push_back(a->values());
        const standin::CallResult r = p.call(c.nlhs, c.args);
        EXPECT_FALSE(r.ok) << module << ", " << c.what << ": accepted";
        EXPECT_EQ(r.id, c.id) << module << ", " << c.what << ": " << r.message;
        // The id actually returned is recorded, even when it differs from the one expected.
        if (!r.ok) recordId(r.id);
        EXPECT_FALSE(r.message.empty()) << module << ", " << c.what;
        EXPECT_TRUE(r.memory.empty()) << module << ", " << c.what << ": scratch taken";
        for (const std::string& call : r.hostCalls)
            EXPECT_NE(call, "mxCreateDoubleMatrix") << module << ", " << c.what;
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(before[i], c.args[i]->values())
                << module << ", " << c.what << ": argument " << i + 1 << " changed";
    }
    EXPECT_EQ(standin::liveArrays(), live) << module << ": host arrays leaked";
}

}  // namespace relsize
