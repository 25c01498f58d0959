#include "gateway_test_support.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <system_error>

#include "test_support.h"

namespace mexkit_test {

const standin::Plugin& plugin(const std::string& module) {
    static std::map<std::string, std::unique_ptr<standin::Plugin>> loaded;
    // A first request makes an empty slot. If loading throws, the slot stays empty and the next
    // request tries again.
    auto& slot = loaded[module];
    if (!slot) slot.reset(new standin::Plugin(standin::pluginPath(module)));
    return *slot;
}

FreshPlugin::FreshPlugin(const std::string& module) {
    // A name no other test program running at the same time picks.
    static const unsigned tag = std::random_device{}();
    // The tag separates running programs and the counter separates loads within one. With tag 77,
    // the second load of a module foo whose file ends in .so is named mexkit_77_2_foo.so.
    static int loads = 0;
    const std::string original = standin::pluginPath(module);
    // The path must contain a dot: the suffix is carried over to the copy, and substr throws if
    // none was found.
    const size_t dot = original.rfind('.');
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() /
        ("mexkit_" + std::to_string(tag) + "_" + std::to_string(++loads) + "_" + module +
         original.substr(dot));
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    path_ = copy.string();
    plugin_.reset(new standin::Plugin(path_));
}

FreshPlugin::~FreshPlugin() {
    // Unload before deleting, because some platforms refuse to remove a library that is still
    // loaded. The error_code overload keeps a failed removal from throwing out of the destructor;
    // it only leaves a stray file.
    plugin_.reset();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

namespace {

// The pointers refer to the elements of arrays itself, so they hold only while that vector lives
// and is not resized.
std::vector<const standin::Array*> pointersTo(const std::vector<standin::Array>& arrays) {
    std::vector<const standin::Array*> pointers;
    for (const standin::Array& array : arrays) pointers.push_back(&array);
    return pointers;
}

}  // namespace

void expectInPlaceWarnedOncePerLoad(const std::string& module,
                                    const std::function<std::vector<standin::Array>()>& makeArgs,
                                    const std::vector<const standin::Array*>& rejected,
                                    const std::vector<std::string>& mentions) {
    const std::string id = module + ":inPlace";
    // The second round shows that the record of having warned belongs to one load: a fresh copy
    // must warn again although the first copy already did.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        FreshPlugin fresh(module);
        // These two calls must precede the first in-place one. If either used up the warning
        // silently, the count of exactly one below would fail.
        auto refused = fresh->call(0, rejected);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.warnings.empty()) << "a rejected call warned";
        std::vector<standin::Array> valueArgs = makeArgs();
        auto value = fresh->call(1, pointersTo(valueArgs));
        EXPECT_TRUE(value.ok) << value.message;
        EXPECT_TRUE(value.warnings.empty()) << "the value form warned";

        // Two separate sets, because an in-place call overwrites its arguments. makeArgs must give
        // equal values every time, or the comparison of the two loads means nothing.
        std::vector<standin::Array> first = makeArgs();
        std::vector<standin::Array> same = makeArgs();
        auto warned = fresh->call(0, pointersTo(first));
        ASSERT_TRUE(warned.ok) << warned.message;
        // Fatal, unlike most checks here, since the lines below index warnings[0]. It leaves this
        // helper, not the calling test.
        ASSERT_EQ(warned.warnings.size(), 1u) << "the first in-place call of a load";
        EXPECT_EQ(warned.warnings[0].id, id);
        for (const std::string& text : mentions) {
            EXPECT_NE(warned.warnings[0].message.find(text), std::string::npos)
                << "no '" << text << "' in: " << warned.warnings[0].message;
        }
        // Only success is required here: the shared load may or may not have warned already,
        // depending on earlier tests.
        ASSERT_TRUE(plugin(module).call(0, pointersTo(same)).ok);
        for (size_t k = 0; k < first.size(); ++k) {
            EXPECT_TRUE(sameBits(first[k].values(), same[k].values())) << "argument " << k + 1;
        }

        for (int again = 0; again < 2; ++again) {
            std::vector<standin::Array> later = makeArgs();
            auto quiet = fresh->call(0, pointersTo(later));
            EXPECT_TRUE(quiet.ok) << quiet.message;
            EXPECT_TRUE(quiet.warnings.empty()) << "an in-place call after the first warned";
        }
    }
}

std::vector<NamedArray> notRealDoubleArrays(const std::vector<size_t>& dims) {
    using standin::Array;
    using standin::ClassId;
    std::vector<NamedArray> arrays;
    const struct {
        const char* name;
        ClassId id;
    } classes[] = {{"single", ClassId::Single},   {"int32", ClassId::Int32},
                   {"uint8", ClassId::UInt8},     {"logical", ClassId::Logical},
                   {"char", ClassId::Char},       {"cell", ClassId::Cell},
                   {"struct", ClassId::Struct},   {"function handle", ClassId::Function}};
    for (const auto& c : classes) arrays.push_back({c.name, Array::ofClass(c.id, dims)});
    // These last two are of class double, so a gateway that looks at the class alone would let
    // them through.
    arrays.push_back({"complex", Array::ofClass(ClassId::Double, dims, true)});
    arrays.push_back({"sparse", Array::ofClass(ClassId::Double, dims, false, true)});
    return arrays;
}

void forEachWrongClassArgument(const Arguments& valid,
                               const std::function<void(const std::string& what, int position,
                                                        const Arguments& args)>& check) {
    for (size_t k = 0; k < valid.size(); ++k) {
        const int position = static_cast<int>(k) + 1;
        // The wrong array takes the dims of the one it replaces, so its kind is the only thing
        // wrong. Ten kinds per argument make 20 calls of check for two arguments. Each array dies
        // with this loop, so check must not keep the pointers it is given.
        for (const NamedArray& wrong : notRealDoubleArrays(valid[k]->dims())) {
            Arguments args = valid;
            args[k] = &wrong.array;
            check("argument " + std::to_string(position) + ": " + wrong.name, position, args);
        }
    }
}

::testing::AssertionResult rejectedBeforeWork(const standin::CallResult& result,
                                              const std::string& id, bool readsData) {
    if (result.ok) return ::testing::AssertionFailure() << "the call succeeded; expected " << id;
    if (result.id != id) {
        return ::testing::AssertionFailure()
               << "raised " << result.id << " (" << result.message << "); expected " << id;
    }
    if (result.message.empty()) return ::testing::AssertionFailure() << id << " has no message";
    // Any recorded scratch memory counts, even a block that was freed again before the error.
    if (!result.memory.empty()) {
        return ::testing::AssertionFailure() << id << " was raised after mxMalloc";
    }
    // An error about values has to read the data first, so readsData excuses mxGetPr; creating a
    // matrix is never excused. Other host calls, such as questions about class or size, pass.
    for (const std::string& call : result.hostCalls) {
        if ((call == "mxGetPr" && !readsData) || call == "mxCreateDoubleMatrix") {
            return ::testing::AssertionFailure() << id << " was raised after " << call;
        }
    }
    return ::testing::AssertionSuccess();
}

void expectArgumentCountsChecked(const std::string& module, const Arguments& valid,
                                 int maxOutputs) {
    std::vector<std::vector<double>> before;
    for (const standin::Array* arg : valid) before.push_back(arg->values());
    standin::Array extra = standin::Array::scalar(1);
    Arguments more = valid;
    more.push_back(&extra);
    // With maxOutputs 1 the cases ask for 2, 7, 0, 1 and 2 results. The last breaks both rules at
    // once and so pins down which error wins.
    const struct {
        std::string what;
        int nlhs;
        const Arguments* args;
        const char* reason;
    } cases[] = {
        {"one result too many", maxOutputs + 1, &valid, "tooManyOutputs"},
        {"six results too many", maxOutputs + 6, &valid, "tooManyOutputs"},
        {"one argument too many, no result", 0, &more, "tooManyInputs"},
        {"one argument too many, one result", 1, &more, "tooManyInputs"},
        {"both too many: results are checked first", maxOutputs + 1, &more, "tooManyOutputs"},
    };
    for (const auto& c : cases) {
        // Counted afresh before each call, so arrays the test itself holds do not matter.
        const size_t live = standin::liveArrays();
        const standin::CallResult r = plugin(module).call(c.nlhs, *c.args);
        EXPECT_FALSE(r.ok) << module << ", " << c.what << ": the call succeeded";
        EXPECT_EQ(r.id, module + ":" + c.reason) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find("at most"), std::string::npos) << c.what << ": " << r.message;
        // The whole list must match, so even a harmless query before the error fails.
        EXPECT_EQ(r.hostCalls, std::vector<std::string>{"mexErrMsgIdAndTxt"})
            << module << ", " << c.what << ": the host was asked more than the error call";
        EXPECT_TRUE(r.memory.empty()) << c.what;
        EXPECT_EQ(standin::liveArrays(), live) << c.what << ": an array was created";
        for (const standin::Array& out : r.outputs) EXPECT_FALSE(out) << c.what;
        for (size_t k = 0; k < valid.size(); ++k) {
            const std::vector<double> after = valid[k]->values();
            // Comparing bytes lets an unchanged NaN pass and catches a zero that changed sign.
            // Empty arrays are settled first, so memcmp never gets their possibly null pointers.
            EXPECT_TRUE(after.size() == before[k].size() &&
                        (after.empty() || std::memcmp(after.data(), before[k].data(),
                                                      after.size() * sizeof(double)) == 0))
                << module << ", " << c.what << ": argument " << k + 1 << " changed";
        }
    }
}

}  // namespace mexkit_test
