#include "gateway_test_support.h"

#include <map>
#include <memory>

namespace mexkit_test {

const standin::Plugin& plugin(const std::string& module) {
    static std::map<std::string, std::unique_ptr<standin::Plugin>> loaded;
    auto& slot = loaded[module];
    if (!slot) slot.reset(new standin::Plugin(standin::pluginPath(module)));
    return *slot;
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
    arrays.push_back({"complex", Array::ofClass(ClassId::Double, dims, true)});
    arrays.push_back({"sparse", Array::ofClass(ClassId::Double, dims, false, true)});
    return arrays;
}

void forEachWrongClassArgument(const Arguments& valid,
                               const std::function<void(const std::string& what, int position,
                                                        const Arguments& args)>& check) {
    for (size_t k = 0; k < valid.size(); ++k) {
        const int position = static_cast<int>(k) + 1;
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
    if (!result.memory.empty()) {
        return ::testing::AssertionFailure() << id << " was raised after mxMalloc";
    }
    for (const std::string& call : result.hostCalls) {
        if ((call == "mxGetPr" && !readsData) || call == "mxCreateDoubleMatrix") {
            return ::testing::AssertionFailure() << id << " was raised after " << call;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace mexkit_test
