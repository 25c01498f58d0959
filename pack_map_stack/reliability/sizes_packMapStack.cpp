// packMapStack: a stack or a size table too large for 32-bit positions.
#include "size_cases.h"

namespace {

using relsize::k2p31;
using relsize::k2p32;
using standin::Array;

TEST(Sizes, PackMapStack) {
    const std::string tooLarge = "packMapStack:tooLarge";
    // One 1 x 1 map needs one stack element. This pair is valid, so each case fails only through
    // its oversized argument.
    Array sizes = Array::doubles(1, 2, {1, 1});
    Array stack = Array::column({1, 2, 3, 4});
    Array tallStack = Array::unbacked({k2p31, 1});
    Array wideStack = Array::unbacked({1, k2p31});
    // Narrowed to 32 bits, this would pass as a 4-element stack, ample for the table; only a test
    // on the full width rejects it.
    Array wrapStack = Array::unbacked({k2p32 + 4, 1});   // low 32 bits: 4 rows
    // Holds no elements at all, so an element count alone would not trip the limit; the dimension
    // itself must.
    Array emptyStack = Array::unbacked({0, k2p31});
    Array tallTable = Array::unbacked({k2p31, 2});
    Array wrapTable = Array::unbacked({k2p32 + 1, 2});   // low 32 bits: 1 row
    Array emptyTable = Array::unbacked({k2p32, 0});
    relsize::expectRejected("packMapStack", {
        {"stack 2^31 x 1", {&tallStack, &sizes}, tooLarge},
        {"stack 1 x 2^31", {&wideStack, &sizes}, tooLarge},
        {"stack (2^32+4) x 1", {&wrapStack, &sizes}, tooLarge},
        {"stack 0 x 2^31", {&emptyStack, &sizes}, tooLarge},
        {"sizes 2^31 x 2", {&stack, &tallTable}, tooLarge},
        {"sizes (2^32+1) x 2", {&stack, &wrapTable}, tooLarge},
        {"sizes 2^32 x 0", {&stack, &emptyTable}, tooLarge},
    });
}

}  // namespace
