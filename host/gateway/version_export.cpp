// API-version export linked into every plug-in: the host asks it before the
// first call to learn which release and which array API the plug-in expects.
#include <stdint.h>

#include "mex_api.h"

extern "C" MEXKIT_EXPORT void mexfilerequiredapiversion(uint32_t* release, uint32_t* arrayApi) {
    *release = 0x2019b;      // host release the modules are built against
    *arrayApi = 0x07000000;  // array API with 32-bit dimensions
}
