// Runs the MATLAB suite's pairwiseWeights mode-3 cases through a build's
// plug-in and compares every element's bits, NaN signs included, with the
// results of the suite's own literal loops (refPairwiseWeights.m), as
// write_log_mode_cases.m writes them. Each case is called in place and by
// the value form.
// Usage: log_mode_check CASES.bin   (the plug-in: standin::pluginPath, so
//        MEXKIT_STANDIN_DIR or the build's own folder)
// Prints one PASS or FAIL line per case and form, then
// "log-mode: N passed, M failed"; exits 1 when a case failed or none was read.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "results_file.h"
#include "standin.h"

namespace {

uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Case {
    const NamedMatrix* v = nullptr;
    const NamedMatrix* W = nullptr;
    const NamedMatrix* R = nullptr;
    const NamedMatrix* expected = nullptr;
};

standin::Array arrayOf(const NamedMatrix& m) { return standin::Array::doubles(m.rows, m.cols, m.values); }

// "" when the values have the expected bits, else what differs first and how
// many elements differ.
std::string compare(const std::vector<double>& actual, const NamedMatrix& expected) {
    if (actual.size() != expected.values.size())
        return std::to_string(actual.size()) + " elements; expected " +
               std::to_string(expected.values.size());
    size_t differ = 0;
    std::string first;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (bits(actual[i]) == bits(expected.values[i])) continue;
        if (differ++ == 0) {
            char text[128];
            std::snprintf(text, sizeof text, "element %zu is 0x%016llx; expected 0x%016llx", i + 1,
                          static_cast<unsigned long long>(bits(actual[i])),
                          static_cast<unsigned long long>(bits(expected.values[i])));
            first = text;
        }
    }
    if (differ == 0) return "";
    return first + " (" + std::to_string(differ) + " of " + std::to_string(actual.size()) +
           " elements differ)";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: log_mode_check CASES.bin\n"
                    "Runs pairwiseWeights mode 3 on the cases of CASES.bin (written by\n"
                    "pairwise_weights/tests/write_log_mode_cases.m) in place and by the value\n"
                    "form, and compares the bits with the file's expected results.\n");
        return argc == 2 ? 0 : 2;
    }
    std::vector<NamedMatrix> records;
    std::string error;
    if (!readMatrices(argv[1], records, error)) {
        std::fprintf(stderr, "log_mode_check: %s\n", error.c_str());
        return 1;
    }
    std::map<std::string, Case> cases;
    std::vector<std::string> order;
    for (const NamedMatrix& m : records) {
        const size_t slash = m.name.rfind('/');
        const std::string name = m.name.substr(0, slash);
        const std::string part = slash == std::string::npos ? "" : m.name.substr(slash + 1);
        if (cases.find(name) == cases.end()) order.push_back(name);
        Case& c = cases[name];
        if (part == "v") c.v = &m;
        else if (part == "W") c.W = &m;
        else if (part == "R") c.R = &m;
        else if (part == "expected") c.expected = &m;
        else {
            std::fprintf(stderr, "log_mode_check: unexpected record %s in %s\n", m.name.c_str(), argv[1]);
            return 1;
        }
    }
    const standin::Plugin plugin(standin::pluginPath("pairwiseWeights"));
    std::printf("log_mode_check: %s\n", plugin.path().c_str());
    int passed = 0;
    int failed = 0;
    for (const std::string& name : order) {
        const Case& c = cases[name];
        if (!c.v || !c.W || !c.R || !c.expected) {
            std::printf("FAIL %s: the file lacks v, W, R or expected\n", name.c_str());
            ++failed;
            continue;
        }
        size_t nans = 0;
        size_t negative = 0;
        for (double x : c.expected->values) {
            if (x != x) {
                ++nans;
                if (bits(x) >> 63) ++negative;
            }
        }
        const standin::Array v = arrayOf(*c.v);
        const standin::Array W = arrayOf(*c.W);
        const standin::Array mode = standin::Array::scalar(3);
        for (int form = 0; form < 2; ++form) {
            const standin::Array R = arrayOf(*c.R);
            const standin::CallResult r = plugin.call(form, {&v, &W, &R, &mode});
            std::string what;
            if (!r.ok) what = "raised " + r.id + ": " + r.message;
            else if (form == 0) what = compare(R.values(), *c.expected);
            else if (r.outputs.size() != 1) what = "returned no result";
            else what = compare(r.outputs[0].values(), *c.expected);
            const char* formName = form == 0 ? "in place" : "value form";
            if (what.empty()) {
                ++passed;
                std::printf("PASS %s, %s: %zu elements, %zu NaN (%zu with the sign bit set)\n",
                            name.c_str(), formName, c.expected->values.size(), nans, negative);
            } else {
                ++failed;
                std::printf("FAIL %s, %s: %s\n", name.c_str(), formName, what.c_str());
            }
        }
    }
    std::printf("log-mode: %d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
