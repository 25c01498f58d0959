// The guards of function-local statics (the Itanium C++ ABI's
// __cxa_guard_acquire, __cxa_guard_release and __cxa_guard_abort) for the
// Linux x86-64 plug-ins, which are built without the C++ runtime library:
// libstdc++'s own guards come with its exception support and GCC's unwinder,
// which need glibc 2.32 to 2.35, while the plug-ins must load with 2.28.
// The plug-ins are compiled with -fno-exceptions and need nothing else of
// libstdc++. One recursive mutex serialises the (few, one-time)
// initialisations; an initialised guard is read without it.
#include <pthread.h>
#include <stdint.h>

namespace {
pthread_mutex_t guardMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

inline uint8_t* doneByte(uint64_t* guard) { return reinterpret_cast<uint8_t*>(guard); }
}  // namespace

#define MEXKIT_HIDDEN __attribute__((visibility("hidden")))

// 1: the caller initialises the static and then calls release (or abort);
// 0: it is initialised already.
extern "C" MEXKIT_HIDDEN int __cxa_guard_acquire(uint64_t* guard) {
    if (__atomic_load_n(doneByte(guard), __ATOMIC_ACQUIRE) != 0) return 0;
    pthread_mutex_lock(&guardMutex);
    if (__atomic_load_n(doneByte(guard), __ATOMIC_ACQUIRE) != 0) {
        pthread_mutex_unlock(&guardMutex);
        return 0;
    }
    return 1;
}

extern "C" MEXKIT_HIDDEN void __cxa_guard_release(uint64_t* guard) {
    __atomic_store_n(doneByte(guard), uint8_t(1), __ATOMIC_RELEASE);
    pthread_mutex_unlock(&guardMutex);
}

extern "C" MEXKIT_HIDDEN void __cxa_guard_abort(uint64_t*) { pthread_mutex_unlock(&guardMutex); }
