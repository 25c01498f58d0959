// The worked example: all six modules on one synthetic picture, through
// their built plug-ins and the stand-in host.
//
//   worked_example [OUTDIR [INPUTS]]  run the chain, write OUTDIR/inputs.bin
//                                     and OUTDIR/standin_results.bin, print
//                                     figures; with
//                                     INPUTS, the picture and weights of
//                                     another run's inputs.bin (the program's
//                                     own are exact: the same bits on every
//                                     platform, and mexkitExampleInputs.m's)
//   worked_example --compare A B      check two result files agree bit for bit
//
// The chain: a 240 x 320 picture is reduced four times (pyramidReduce); the
// five levels, padded into one 240 x 320 x 5 stack, are packed into one vector
// (packMapStack); each level's bright local maxima are counted
// (localMaximaStats); on the 15 x 20 coarse level every pair of pixels gets an
// affinity, spatial weight / |difference| (pairwiseWeights, mode 4), each
// column is made to sum to one (normalizeColumns), and every pixel spreads
// its value over its three most affine pixels (spreadAccumulate).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "results_file.h"
#include "standin.h"

using standin::Array;
using standin::Plugin;

namespace {

const int kRows = 240;
const int kCols = 320;
const int kLevels = 5;
const double kThreshold = 0.6;

struct Matrix {
    size_t rows = 0, cols = 0;
    std::vector<double> v;
    double at(size_t r, size_t c) const { return v[r + c * rows]; }
};

Matrix fromArray(const Array& a) { return Matrix{a.rows(), a.cols(), a.values()}; }

std::vector<Array> call(const Plugin& plugin, int nlhs, std::initializer_list<const Array*> args) {
    standin::CallResult r = plugin.call(nlhs, args);
    if (!r.ok) throw std::runtime_error(plugin.path() + ": " + r.id + ": " + r.message);
    return std::move(r.outputs);
}

// The example's picture and weights, defined to the last bit; they are
// mexkitExampleInputs.m's, whose help gives the formulas. Every picture value
// is a whole number N below 2^33 (integer arithmetic only) times 2^-32, and
// every weight one correctly rounded division, so no host or C library can
// make other bits.
int64_t signedParabola(int64_t x, int64_t period, int64_t shift) {
    const int64_t half = period / 2;
    const int64_t u = (x + shift) % period;
    const int64_t v = u % half;
    return u < half ? v * (half - v) : -(v * (half - v));
}

Matrix samplePicture() {
    Matrix m{kRows, kCols, std::vector<double>(size_t(kRows) * kCols)};
    const int64_t blobs[6][3] = {{60, 80, 18},  {170, 60, 25}, {120, 170, 14},
                                 {40, 260, 20}, {200, 250, 30}, {110, 300, 10}};
    const int64_t P = 65521;
    for (int64_t c = 0; c < kCols; ++c) {
        for (int64_t r = 0; r < kRows; ++r) {
            int64_t n = 1503238554 + 1243 * signedParabola(c, 90, 0) * signedParabola(r, 128, 32);
            for (const auto& b : blobs) {
                const int64_t K = 6 * b[2] * b[2];
                const int64_t d2 = (r - b[0]) * (r - b[0]) + (c - b[1]) * (c - b[1]);
                const int64_t bump = d2 < K ? K - d2 : 0;
                n += (1932735283 / (K * K)) * (bump * bump);
            }
            int64_t x = (173 * r + 9973 * c + 12345) % P;
            x = (x * x + r) % P;
            x = (x * x + c) % P;
            x = (x * x + 4099) % P;
            n += 2622 * (x - 32760);
            if (n < 0 || n >= (int64_t(1) << 33)) throw std::logic_error("picture value out of range");
            m.v[size_t(r) + size_t(c) * kRows] = double(n) / 4294967296.0;
        }
    }
    return m;
}

// Spatial weights between the pixels of an h x w grid: 4096 / (8 + d2)^4 at
// squared distance d2, zero on the diagonal.
Matrix spatialWeights(size_t h, size_t w) {
    const size_t n = h * w;
    Matrix m{n, n, std::vector<double>(n * n)};
    for (size_t j = 0; j < n; ++j)
        for (size_t i = 0; i < n; ++i) {
            const int64_t dr = int64_t(i % h) - int64_t(j % h);
            const int64_t dc = int64_t(i / h) - int64_t(j / h);
            const int64_t q = (8 + dr * dr + dc * dc) * (8 + dr * dr + dc * dc);
            m.v[i + j * n] = i == j ? 0.0 : 4096.0 / double(q * q);
        }
    return m;
}

int compareFiles(const std::string& a, const std::string& b) {
    std::vector<NamedMatrix> x, y;
    std::string error;
    if (!readMatrices(a, x, error) || !readMatrices(b, y, error)) {
        std::fprintf(stderr, "compare: %s\n", error.c_str());
        return 2;
    }
    if (x.size() != y.size()) {
        std::fprintf(stderr, "compare: %zu results in %s, %zu in %s\n", x.size(), a.c_str(),
                     y.size(), b.c_str());
        return 1;
    }
    size_t values = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        if (x[k].name != y[k].name || x[k].rows != y[k].rows || x[k].cols != y[k].cols) {
            std::fprintf(stderr, "compare: result %zu is %s %zux%zu in one file, %s %zux%zu in "
                         "the other\n", k, x[k].name.c_str(), x[k].rows, x[k].cols,
                         y[k].name.c_str(), y[k].rows, y[k].cols);
            return 1;
        }
        if (std::memcmp(x[k].values.data(), y[k].values.data(),
                        x[k].values.size() * sizeof(double)) != 0) {
            std::fprintf(stderr, "compare: %s differs between the hosts\n", x[k].name.c_str());
            return 1;
        }
        values += x[k].values.size();
    }
    std::printf("the two hosts agree bit for bit: %zu results, %zu values\n", x.size(), values);
    return 0;
}

// The picture and the weights of an inputs.bin, as this program writes it.
void readInputs(const std::string& path, Matrix& picture, Matrix& weights) {
    std::vector<NamedMatrix> inputs;
    std::string error;
    if (!readMatrices(path, inputs, error)) throw std::runtime_error(error);
    if (inputs.size() < 2 || inputs[0].name != "picture" || inputs[1].name != "weights" ||
        inputs[0].rows != size_t(kRows) || inputs[0].cols != size_t(kCols)) {
        throw std::runtime_error(path + " does not start with a " + std::to_string(kRows) + "x" +
                                 std::to_string(kCols) + " picture and the weights");
    }
    picture = Matrix{inputs[0].rows, inputs[0].cols, inputs[0].values};
    weights = Matrix{inputs[1].rows, inputs[1].cols, inputs[1].values};
}

int run(const std::string& outdir, const std::string& inputsPath) {
    std::error_code ignored;  // a folder that cannot be made shows when the files are written
    std::filesystem::create_directories(outdir, ignored);
    const Plugin reduce(standin::pluginPath("pyramidReduce"));
    const Plugin pack(standin::pluginPath("packMapStack"));
    const Plugin maxima(standin::pluginPath("localMaximaStats"));
    const Plugin weights(standin::pluginPath("pairwiseWeights"));
    const Plugin normalize(standin::pluginPath("normalizeColumns"));
    const Plugin spread(standin::pluginPath("spreadAccumulate"));

    Matrix picture;
    Matrix givenWeights;
    if (inputsPath.empty()) {
        picture = samplePicture();
    } else {
        readInputs(inputsPath, picture, givenWeights);
    }
    std::vector<NamedMatrix> results;
    auto keep = [&results](const std::string& name, const Matrix& m) {
        results.push_back(NamedMatrix{name, m.rows, m.cols, m.v});
    };

    // Pyramid levels.
    std::vector<Matrix> levels = {picture};
    for (int k = 1; k < kLevels; ++k) {
        const Matrix& prev = levels.back();
        Array in = Array::doubles(prev.rows, prev.cols, prev.v);
        levels.push_back(fromArray(call(reduce, 1, {&in})[0]));
        keep("level" + std::to_string(k), levels.back());
    }
    std::printf("pyramidReduce: levels");
    for (const Matrix& l : levels) std::printf(" %zux%zu", l.rows, l.cols);
    std::printf("\n");

    // All levels in one padded stack, packed into one vector.
    std::vector<double> stack(size_t(kRows) * kCols * kLevels, 0.0);
    std::vector<double> table(kLevels * 2);
    std::vector<double> concatenated;
    for (int k = 0; k < kLevels; ++k) {
        const Matrix& l = levels[k];
        for (size_t c = 0; c < l.cols; ++c)
            for (size_t r = 0; r < l.rows; ++r)
                stack[size_t(k) * kRows * kCols + c * kRows + r] = l.at(r, c);
        table[k] = double(l.rows);
        table[kLevels + k] = double(l.cols);
        concatenated.insert(concatenated.end(), l.v.begin(), l.v.end());
    }
    Array stackArg = Array::doublesNd({size_t(kRows), size_t(kCols), size_t(kLevels)}, stack);
    Array tableArg = Array::doubles(kLevels, 2, table);
    const Matrix packed = fromArray(call(pack, 1, {&stackArg, &tableArg})[0]);
    keep("packed", packed);
    std::printf("packMapStack: %zu values, %s the levels one after another\n", packed.rows,
                packed.v == concatenated ? "exactly" : "NOT");
    if (packed.v != concatenated) return 1;

    // Bright local maxima of each level.
    Matrix stats{size_t(kLevels), 3, std::vector<double>(kLevels * 3)};
    Array threshold = Array::scalar(kThreshold);
    for (int k = 0; k < kLevels; ++k) {
        Array in = Array::doubles(levels[k].rows, levels[k].cols, levels[k].v);
        std::vector<Array> out = call(maxima, 3, {&in, &threshold});
        for (int j = 0; j < 3; ++j) stats.v[k + j * kLevels] = out[j].values()[0];
        std::printf("localMaximaStats: level %d: %4.0f maxima >= %.1f, mean %.6f, sum %.6f\n", k,
                    stats.at(k, 1), kThreshold, stats.at(k, 0), stats.at(k, 2));
    }
    keep("stats", stats);

    // Affinities between the pixels of the coarse level, made column-stochastic.
    const Matrix& coarse = levels.back();
    const size_t n = coarse.rows * coarse.cols;
    const Matrix w = inputsPath.empty() ? spatialWeights(coarse.rows, coarse.cols) : givenWeights;
    if (w.rows != n || w.cols != n) throw std::runtime_error("the weights must be n x n");
    Array v = Array::column(coarse.v);
    Array wArg = Array::doubles(n, n, w.v);
    Array affinity = Array::doubles(n, n);
    Array mode = Array::scalar(4);
    call(weights, 0, {&v, &wArg, &affinity, &mode});
    call(normalize, 0, {&affinity});
    const Matrix transition = fromArray(affinity);
    keep("transition", transition);
    double worst = 0;
    for (size_t j = 0; j < n; ++j) {
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += transition.at(i, j);
        worst = std::fmax(worst, std::fabs(s - 1));
    }
    std::printf("pairwiseWeights + normalizeColumns: %zux%zu affinities, every column sums to 1 "
                "within %.1e\n", n, n, worst);

    // Every coarse pixel spreads its value over its three most affine pixels.
    std::vector<double> targets(n * 5);
    for (size_t i = 0; i < n; ++i) {
        std::vector<double> column(transition.v.begin() + std::ptrdiff_t(i * n),
                                   transition.v.begin() + std::ptrdiff_t((i + 1) * n));
        targets[i] = double(i);
        targets[i + n] = 3;
        for (int t = 0; t < 3; ++t) {
            size_t best = 0;
            for (size_t j = 1; j < n; ++j)
                if (column[j] > column[best]) best = j;
            targets[i + (2 + t) * n] = double(best);
            column[best] = -INFINITY;
        }
    }
    Array tableOfTargets = Array::doubles(n, 5, targets);
    Array length = Array::scalar(double(n));
    const Matrix votes = fromArray(call(spread, 1, {&v, &tableOfTargets, &length})[0]);
    keep("votes", votes);
    size_t top = 0;
    double total = 0, inputTotal = 0;
    for (size_t i = 0; i < n; ++i) {
        if (votes.v[i] > votes.v[top]) top = i;
        total += votes.v[i];
        inputTotal += coarse.v[i];
    }
    std::printf("spreadAccumulate: %zu shares summed; total %.6f (input total %.6f); most "
                "chosen pixel (%zu, %zu) received %.4f\n", 3 * n, total, inputTotal,
                top % coarse.rows, top / coarse.rows, votes.v[top]);

    // The inputs the Octave run reads, and this run's results.
    Matrix thresholdMatrix{1, 1, {kThreshold}};
    writeMatrices(outdir + "/inputs.bin", {NamedMatrix{"picture", picture.rows, picture.cols,
                                                       picture.v},
                                           NamedMatrix{"weights", w.rows, w.cols, w.v},
                                           NamedMatrix{"threshold", 1, 1, thresholdMatrix.v}});
    if (!writeMatrices(outdir + "/standin_results.bin", results)) {
        std::fprintf(stderr, "cannot write %s/standin_results.bin\n", outdir.c_str());
        return 1;
    }

    std::printf("wrote %s/inputs.bin and %s/standin_results.bin\n", outdir.c_str(),
                outdir.c_str());
    return 0;
}

void printUsage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [OUTDIR [INPUTS]]\n"
                 "       %s --compare A B\n"
                 "Runs the six modules as one chain on a 240 x 320 synthetic picture through\n"
                 "the stand-in host, prints the figures and writes OUTDIR/inputs.bin and\n"
                 "OUTDIR/standin_results.bin (OUTDIR: out). With INPUTS, takes the picture\n"
                 "and weights from another run's inputs.bin. --compare checks that two results\n"
                 "files agree bit for bit (exit status 0) or names the first difference (1).\n"
                 "The figure is drawn by example/mexkitExample.m in Octave or MATLAB.\n",
                 program, program);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string first = argc >= 2 ? argv[1] : "";
        if (first == "--help" || first == "-h") {
            printUsage(stdout, argv[0]);
            return 0;
        }
        if (first == "--compare") {
            if (argc == 4) return compareFiles(argv[2], argv[3]);
            std::fprintf(stderr, "worked_example: --compare takes two results files, got %d\n",
                         argc - 2);
            printUsage(stderr, argv[0]);
            return 2;
        }
        if (argc > 3 || (!first.empty() && first[0] == '-')) {
            std::fprintf(stderr, "worked_example: unexpected arguments (first: '%s')\n",
                         argc > 3 ? argv[3] : first.c_str());
            printUsage(stderr, argv[0]);
            return 2;
        }
        return run(argc >= 2 ? argv[1] : "out", argc == 3 ? argv[2] : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "worked_example: %s\n", e.what());
        return 1;
    }
}
