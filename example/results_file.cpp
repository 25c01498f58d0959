/*
 * Streams named matrices to and from a binary file, record after record with no leading count, so
 * the end of the file ends the list. Writer and reader handle the same fixed-width fields in the
 * same order and must change together.
 */
#include "results_file.h"

#include <cstdint>
#include <fstream>

bool writeMatrices(const std::string& path, const std::vector<NamedMatrix>& matrices) {
    std::ofstream file(path, std::ios::binary);
    for (const NamedMatrix& m : matrices) {
        const uint32_t length = static_cast<uint32_t>(m.name.size());
        const uint64_t rows = m.rows;
        const uint64_t cols = m.cols;
        file.write(reinterpret_cast<const char*>(&length), sizeof length);
        file.write(m.name.data(), length);
        file.write(reinterpret_cast<const char*>(&rows), sizeof rows);
        file.write(reinterpret_cast<const char*>(&cols), sizeof cols);
        file.write(reinterpret_cast<const char*>(m.values.data()),
                   std::streamsize(m.values.size() * sizeof(double)));
    }
    // A failed open or write leaves the stream failed and later writes do nothing, so one test at
    // the end is enough.
    return bool(file);
}

// If the open fails, matrices is left untouched; after a bad record it keeps the complete ones
// before it.
bool readMatrices(const std::string& path, std::vector<NamedMatrix>& matrices, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    matrices.clear();
    uint32_t length = 0;
    while (file.read(reinterpret_cast<char*>(&length), sizeof length)) {
        NamedMatrix m;
        uint64_t rows = 0, cols = 0;
        m.name.resize(length);
        file.read(&m.name[0], length);
        file.read(reinterpret_cast<char*>(&rows), sizeof rows);
        file.read(reinterpret_cast<char*>(&cols), sizeof cols);
        // 2^28 elements are 2 GiB of doubles; this test must precede the resize of values.
        if (!file || length > 256 || rows * cols > (uint64_t(1) << 28)) {
            error = path + ": malformed record after " + std::to_string(matrices.size());
            return false;
        }
        m.rows = rows;
        m.cols = cols;
        m.values.resize(rows * cols);
        file.read(reinterpret_cast<char*>(m.values.data()),
                  std::streamsize(m.values.size() * sizeof(double)));
        if (!file) {
            error = path + ": truncated record " + m.name;
            return false;
        }
        matrices.push_back(std::move(m));
    }
    return true;
}
