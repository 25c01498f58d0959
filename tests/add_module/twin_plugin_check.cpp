// twin_plugin_check ORIGINAL COPY COPY_NAME
// Calls two stand-in plug-ins of packMapStack, the module's own build and a
// copy of its folder renamed to COPY_NAME, with the same arguments, and checks
// that the copy gives the same result bits and, for a rejected call, the same
// error with the module's name replaced by COPY_NAME. Prints one line per call
// and exits non-zero when any call differs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "standin.h"

namespace {

// The search resumes after the inserted text, so a new name that contains the old one, such as
// packMapStack2 for packMapStack, is not matched again and the loop ends. `from` must not be
// empty.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool sameBits(const standin::Array& a, const standin::Array& b) {
    // Two empty handles count as equal and one alone as different; returning here keeps dims() and
    // values() from being called on an empty handle.
    if (!a || !b) return !a && !b;
    if (a.dims() != b.dims()) return false;
    const std::vector<double> x = a.values(), y = b.values();
    // Comparing bytes tells +0 from -0 and accepts NaNs with identical payloads, which == would
    // not. The size test comes first so that memcmp stays within both buffers.
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: twin_plugin_check ORIGINAL.mexa64 COPY.mexa64 COPY_NAME\n"
                     "Calls packMapStack's stand-in plug-in and a renamed copy of it on the same\n"
                     "arguments and checks that both give the same bits and errors.\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string module = "packMapStack", copyName = argv[3];
    try {
        standin::Plugin original(argv[1]), copy(argv[2]);
        std::vector<double> stack(24);
        // Sevenths are mostly inexact in binary, so a difference in rounding between the two
        // builds can show up in the result bits.
        for (size_t i = 0; i < stack.size(); ++i) stack[i] = 0.5 + static_cast<double>(i) / 7;
        const auto A = standin::Array::doublesNd({4, 3, 2}, stack);
        // Elements are in column order: the rows of this table are (4, 3) and (2, 2).
        const auto sizes = standin::Array::doubles(2, 2, {4, 2, 3, 2});
        const auto fractional = standin::Array::doubles(1, 2, {1.5, 1.5});
        const auto negative = standin::Array::doubles(1, 2, {-1, 2});
        const auto narrow = standin::Array::column({2, 2});
        const auto single = standin::Array::ofClass(standin::ClassId::Single, {4, 1});
        struct Call {
            const char* what;
            // These are borrowed pointers, so the arrays above must outlive the calls.
            std::vector<const standin::Array*> args;
        };
        const std::vector<Call> calls = {
            {"two maps", {&A, &sizes}},
            {"fractional counts", {&A, &fractional}},
            {"no arguments", {}},
            {"one argument", {&A}},
            {"negative count", {&A, &negative}},
            {"table too narrow", {&A, &narrow}},
            {"single stack", {&single, &sizes}},
        };
        int differ = 0;
        for (const Call& c : calls) {
            const standin::CallResult a = original.call(1, c.args), b = copy.call(1, c.args);
            // Equal output counts are required before the loop below indexes both lists with the
            // same k.
            bool same = a.ok == b.ok && a.outputs.size() == b.outputs.size();
            for (size_t k = 0; same && k < a.outputs.size(); ++k)
                same = sameBits(a.outputs[k], b.outputs[k]);
            // The prefix test is needed besides the comparison: an id without the module's name
            // would pass through renamed() unchanged and could match although the copy does not
            // report under its own name.
            if (same && !a.ok)
                same = renamed(a.id, module, copyName) == b.id &&
                       renamed(a.message, module, copyName) == b.message &&
                       b.id.rfind(copyName + ":", 0) == 0;
            std::printf("%-18s %s: %s\n", c.what, same ? "same" : "DIFFERENT",
                        a.ok ? "result" : (b.id + " " + b.message).c_str());
            if (!same) {
                ++differ;
                std::printf("    %s: %s %s\n    %s: %s %s\n", module.c_str(), a.id.c_str(),
                            a.message.c_str(), copyName.c_str(), b.id.c_str(), b.message.c_str());
            }
        }
        // A difference and an exception both exit with 1; 2 is kept for wrong usage.
        return differ == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "twin_plugin_check: %s\n", e.what());
        return 1;
    }
}
