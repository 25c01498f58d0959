// The stand-in mex compiles this file into every plug-in it builds, as
// MATLAB's mex adds its own version file: the plug-in reports the release
// that built it and the array API its sources were compiled for (32-bit
// dimensions under -compatibleArrayDims, which defines MX_COMPAT_32).
#define STANDIN_RELEASE 0x2019bu

#if defined(MX_COMPAT_32)
#define STANDIN_ARRAY_API 0x07000000u
#else
#define STANDIN_ARRAY_API 0x07300000u
#endif

extern "C" __attribute__((visibility("default"))) void mexfilerequiredapiversion(
    unsigned int* builtByRelease, unsigned int* targetApiVersion) {
    *builtByRelease = STANDIN_RELEASE;
    *targetApiVersion = STANDIN_ARRAY_API;
}
