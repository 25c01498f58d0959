// Packing the valid regions of a padded stack of 2-D maps into one vector.
// Host-free.
//
// The size table is a K-row, column-major array of doubles: entry (k, 0), at
// offset k, is the row count of map k and entry (k, 1), at offset K + k, its
// column count; further columns are never read. Counts are the entries
// truncated toward zero to 32-bit integers (mexkit::truncToInt32).
//
// The stack holds K blocks of S = R0*C0 elements, where R0 x C0 is the size
// of the first map: block k starts at k*S and is column-major with R0 rows, so
// element (i, j) of map k is at k*S + j*R0 + i whatever the map's own size.
#ifndef MEXKIT_PACK_MAP_STACK_H
#define MEXKIT_PACK_MAP_STACK_H

#include <stdint.h>

#include "paths.h"

namespace mexkit::pack_map_stack {

// Length of the packed vector: the sum over the K rows of the truncated
// product entry (k, 0) * entry (k, 1), each product formed in double from the
// stored values, the truncated products added as 32-bit integers (wrapping,
// never undefined). Returns 0 and reads nothing when K <= 0.
//
// For entries >= 0 the length is never below what packMaps writes; with
// fractional entries it can be larger, and the surplus positions at the end
// are left as the caller created them.
int32_t packedLength(const double* table, int32_t K);

// Copies, for every map k in order, columns 0 .. c_k-1 of its valid region
// (rows 0 .. r_k-1 of its block, column stride R0) into packed, one after
// another. Maps with r_k <= 0 or c_k <= 0 add nothing but keep their block.
// Does nothing when K <= 0.
//
// The caller makes sure that every offset read lies inside the stack and that
// packed has room for every element written (see the gateway's checks).
//
// Takes the fastest path (the reference when MEXKIT_REFERENCE is set); either
// way the bits are copied unchanged.
void packMaps(const double* stack, const double* table, int32_t K, double* packed);

// The literal form: one memcpy per column run.
namespace reference {
void packMaps(const double* stack, const double* table, int32_t K, double* packed);
}  // namespace reference

// Every path of packMaps. Portable: runs that follow each other in the stack
// as well (every column of a map as tall as the first, and such maps back to
// back) are moved together by one memcpy. No AVX2 path: memcpy is the
// vector code.
using PackFn = void (*)(const double* stack, const double* table, int32_t K, double* packed);
extern const mexkit::PathTable<PackFn> packMapsPaths;

// A stack held in C order as an R0 x C0 x L array (L, the depth, one slot per
// map or more): map k is the slice (:, :, k), its element (i, j) at
// (i*C0 + j)*L + k. In the column-major copy of such an array that element
// lies at k*S + j*R0 + i, where packMaps reads it, so the two pack the same
// elements as long as every map lies inside its slice.
//
// True when packMapsRowMajor covers the table for a C-ordered stack of
// rows x columns x depth: K >= 1, rows == R0 and columns == C0 (the first
// row of the table), depth >= K, and every map with r_k > 0 and c_k > 0 has
// r_k <= R0 and c_k <= C0 (empty maps read nothing, whatever their counts).
bool rowMajorStackCovers(const double* table, int32_t K, int64_t rows, int64_t columns,
                         int64_t depth);

// packMaps on such a stack (rowMajorStackCovers true for its dimensions):
// the same elements in the same packed positions, bits unchanged; surplus
// positions left as the caller created them. Does nothing when K <= 0.
void packMapsRowMajor(const double* stack, int32_t depth, const double* table, int32_t K,
                      double* packed);

namespace reference {
// The literal form: every map's region column by column, element by element.
void packMapsRowMajor(const double* stack, int32_t depth, const double* table, int32_t K,
                      double* packed);
}  // namespace reference

// Every path of packMapsRowMajor. In C order the maps interleave element by
// element, so the copy transposes: the fast paths take the stack in bands
// of eight rows, all maps of a band while it is in cache, and write eight
// elements of each column per band. AVX2: each column's eight are those of
// one whole cache line of the packed vector (the band shifted by where the
// column starts in its line), gathered into two vectors and, in a large
// packed vector, stored past the cache (non-temporal).
using PackRowMajorFn = void (*)(const double* stack, int32_t depth, const double* table,
                                int32_t K, double* packed);
extern const mexkit::PathTable<PackRowMajorFn> packMapsRowMajorPaths;

}  // namespace mexkit::pack_map_stack

#endif
