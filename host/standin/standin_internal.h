// What the two libraries of the stand-in host share. libmx (the array
// library) records what the gateway call in progress does; libmex (the error
// call and the loader) opens that record before a call and reads it after.
// The record is kept per thread, so calls on several threads stay apart.
#ifndef MEXKIT_STANDIN_INTERNAL_H
#define MEXKIT_STANDIN_INTERNAL_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "standin.h"

namespace standin {
namespace detail {

// What the host keeps for the call in progress on one thread.
struct CallContext {
    std::vector<std::string> hostCalls;
    std::vector<MemoryEvent> memory;
    std::unordered_map<void*, size_t> scratch;  // live mxMalloc blocks
    std::unordered_set<mxArray*> created;       // arrays created by the call
    size_t invalidFrees = 0;
    std::vector<Warning> warnings;
};

// Makes context the calling thread's record (nullptr: none) and returns the
// one it replaces.
CallContext* swapCallContext(CallContext* context);

// The calling thread's record, nullptr when no call is in progress.
CallContext* currentCallContext();

// Appends a host operation to the calling thread's record, if there is one.
void trace(const char* name);

// libmx raises its own errors (a negative dimension, no memory) through the
// function libmex installs here when it is loaded, so that every error of a
// call travels the same way and libmx does not depend on libmex.
using RaiseFn = void (*)(const char* id, const char* message);
void setRaise(RaiseFn raise);

// Frees a scratch block that the call left behind.
void releaseScratch(void* block);

}  // namespace detail
}  // namespace standin

#endif
