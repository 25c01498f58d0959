// Loads a plug-in and prints what its mexfilerequiredapiversion stores:
//   print_api_version PLUGIN   ->   "0x2019b 0x07000000"
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    // RTLD_NOW resolves the plug-in's undefined functions at load, so a missing one is reported
    // here through dlerror.
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    using VersionFunction = void (*)(unsigned int*, unsigned int*);
    // dlsym checks no types: this signature must match the exported function's.
    auto version = reinterpret_cast<VersionFunction>(dlsym(plugin, "mexfilerequiredapiversion"));
    if (version == nullptr) {
        std::fprintf(stderr, "%s exports no mexfilerequiredapiversion\n", argv[1]);
        return 1;
    }
    // Both start from a marker value, so a field the plug-in leaves unwritten prints as
    // 0xdeadbeef.
    unsigned int release = 0xdeadbeefu;
    unsigned int arrayApi = 0xdeadbeefu;
    version(&release, &arrayApi);
    std::printf("0x%x 0x%08x\n", release, arrayApi);
    return 0;
}
