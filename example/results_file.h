// The exchange format between the two hosts' runs of the worked example: a
// sequence of named double matrices.
//   per record: uint32 name length, name bytes, uint64 rows, uint64 columns,
//               rows*columns doubles (column-major), all little-endian.
#ifndef MEXKIT_EXAMPLE_RESULTS_FILE_H
#define MEXKIT_EXAMPLE_RESULTS_FILE_H

#include <cstddef>
#include <string>
#include <vector>

struct NamedMatrix {
    std::string name;
    size_t rows = 0;
    size_t cols = 0;
    std::vector<double> values;
};

bool writeMatrices(const std::string& path, const std::vector<NamedMatrix>& matrices);
// Returns false and sets error when the file is missing or malformed.
bool readMatrices(const std::string& path, std::vector<NamedMatrix>& matrices, std::string& error);

#endif
