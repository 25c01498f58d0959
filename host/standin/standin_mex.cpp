// The stand-in host's libmex: the error and warning calls that plug-ins
// import and the loader that opens a plug-in and calls it.
//
// A gateway's error travels as a C++ exception from mexErrMsgIdAndTxt, through
// the plug-in's frames, to Plugin::call. Both ends lie in this library, so the
// exception is thrown and caught by the same C++ runtime even where every
// library and plug-in links its own copy statically (MinGW-w64: the unwinding
// through the plug-in's frames is Windows' own, SEH).
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "standin.h"
#include "standin_internal.h"

namespace {

// Thrown by mexErrMsgIdAndTxt, caught by Plugin::call.
struct GatewayError {
    std::string id;
    std::string message;
};

[[noreturn]] void throwGatewayError(const char* id, const char* message) {
    throw GatewayError{id, message};
}

// libmx raises its own errors the same way: installed when this library loads.
[[maybe_unused]] const bool g_raiseInstalled =
    (standin::detail::setRaise(&throwGatewayError), true);

// The three things the loader needs of the platform's dynamic loader.
#if defined(_WIN32)
void* openLibrary(const std::string& path, std::string& error) {
    std::string native = path;
    for (char& c : native) {
        if (c == '/') c = '\\';
    }
    // The plug-in's own folder is searched for what it imports; libmx.dll and
    // libmex.dll are found already loaded by their module names.
    HMODULE module = LoadLibraryExA(native.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) error = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}
void* findSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* openLibrary(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) error = dlerror();
    return library;
}
void* findSymbol(void* library, const char* name) { return dlsym(library, name); }
void closeLibrary(void* library) { dlclose(library); }
#endif

}  // namespace

extern "C" void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
    standin::detail::trace("mexErrMsgIdAndTxt");
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throwGatewayError(id, message);
}

// A warning is recorded for the test that made the call; the call goes on.
extern "C" void mexWarnMsgIdAndTxt(const char* id, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    standin::detail::CallContext* context = standin::detail::currentCallContext();
    if (context != nullptr) context->warnings.push_back({id, message});
}

namespace standin {

bool Plugin::open(std::string& error) {
    std::string why;
    handle_ = openLibrary(path_, why);
    if (handle_ == nullptr) {
        error = "cannot load plug-in " + path_ + ": " + why;
        return false;
    }
    entry_ = reinterpret_cast<Entry>(findSymbol(handle_, "mexFunction"));
    using VersionFn = void (*)(uint32_t*, uint32_t*);
    auto version = reinterpret_cast<VersionFn>(findSymbol(handle_, "mexfilerequiredapiversion"));
    if (entry_ == nullptr || version == nullptr) {
        error = "plug-in " + path_ + " must export mexFunction and mexfilerequiredapiversion";
    } else {
        uint32_t release = 0;
        uint32_t arrayApi = 0;
        version(&release, &arrayApi);
        if (release == 0x2019b && arrayApi == 0x07000000) return true;
        char text[160];
        std::snprintf(text, sizeof text,
                      "plug-in %s asks for API version (0x%x, 0x%x); expected (0x2019b, 0x7000000)",
                      path_.c_str(), static_cast<unsigned>(release),
                      static_cast<unsigned>(arrayApi));
        error = text;
    }
    closeLibrary(handle_);
    handle_ = nullptr;
    return false;
}

Plugin::~Plugin() {
    if (handle_ != nullptr) closeLibrary(handle_);
}

CallResult Plugin::call(int nlhs, const std::vector<const Array*>& args) const {
    CallResult result;
    detail::CallContext context;
    const int nrhs = static_cast<int>(args.size());
    const size_t slots = nlhs > 1 ? static_cast<size_t>(nlhs) : 1;
    // Exactly as many argument handles and result slots as the host owes the
    // gateway, on the heap, so that the sanitizer build sees any access past them.
    std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[args.size()]);
    for (size_t i = 0; i < args.size(); ++i) prhs[i] = args[i]->get();
    std::unique_ptr<mxArray*[]> plhs(new mxArray*[slots]());

    detail::CallContext* outer = detail::swapCallContext(&context);
    try {
        entry_(nlhs, plhs.get(), nrhs, prhs.get());
        result.ok = true;
    } catch (const GatewayError& error) {
        result.ok = false;
        result.id = error.id;
        result.message = error.message;
    }
    detail::swapCallContext(outer);

    if (result.ok) {
        for (size_t i = 0; i < slots; ++i) {
            if (plhs[i] != nullptr) context.created.erase(plhs[i]);
            result.outputs.push_back(Array::adopt(plhs[i]));
        }
    } else {
        result.outputs.resize(slots);  // a failed call hands back nothing
    }
    // Whatever the call created and did not hand back is the host's to free.
    for (mxArray* array : context.created) Array::adopt(array);
    result.scratchLeft = context.scratch.size();
    for (auto& block : context.scratch) detail::releaseScratch(block.first);
    result.hostCalls = std::move(context.hostCalls);
    result.memory = std::move(context.memory);
    result.invalidFrees = context.invalidFrees;
    result.warnings = std::move(context.warnings);
    return result;
}

std::string pluginPath(const std::string& module) {
    const char* dir = std::getenv("MEXKIT_STANDIN_DIR");
#ifdef MEXKIT_DEFAULT_STANDIN_DIR
    if (dir == nullptr || dir[0] == '\0') dir = MEXKIT_DEFAULT_STANDIN_DIR;
#endif
    if (dir == nullptr) dir = ".";
    return std::string(dir) + "/" + module + MEXKIT_PLUGIN_SUFFIX;
}

}  // namespace standin
