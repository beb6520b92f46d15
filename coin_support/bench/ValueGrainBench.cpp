// The grain of a criterion's values as the branch-and-price framework meets
// them, one column at a time: the seconds per million columns and the grain
// found, for exchanges weighed as the default weight settings weigh them
// (scores in sixteenths), with scores of 1e8 to 3e8 (weights of 1e11 a
// transplant), with an age factor of 0.37 and with one of 1/3.
//
//   ValueGrainBench [COLUMNS [SEED]]     (defaults 4000000, 1)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "coin/ValueGrain.h"

namespace {

struct Kind {
    const char* name;
    double scoreUnit;  // scores are whole multiples of it
    int scoreUnits;    // up to this many
    double ageFactor;
};

// One exchange's weight: two to four transplants, each 1000 (DIF + S) + TB
// with TB = (70 - d)^2 times the age factor.
std::vector<double> Weights(const Kind& kind, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<double> weights;
    weights.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int transplants = 2 + static_cast<int>(random() % 3);
        double weight = 0.0;
        for (int t = 0; t < transplants; ++t) {
            const int d = static_cast<int>(random() % 71);
            const double dif = d <= 20 ? 3.0 : 0.0;
            const double score = kind.scoreUnit * static_cast<double>(1 + random() % kind.scoreUnits);
            weight += 1000.0 * (dif + score) + (70.0 - d) * (70.0 - d) * kind.ageFactor;
        }
        weights.push_back(weight);
    }
    return weights;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 4000000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1U;
    const Kind kinds[] = {
        {"default weights, scores in sixteenths", 1.0 / 16.0, 800, 1.0},
        {"scores of 1e8 to 3e8", 1e8, 3, 1.0},
        {"age factor 0.37", 1.0 / 16.0, 800, 0.37},
        {"age factor 1/3", 1.0 / 16.0, 800, 1.0 / 3.0},
    };
    std::printf("%d columns a kind, seed %u\n", count, seed);
    for (const Kind& kind : kinds) {
        const std::vector<double> weights = Weights(kind, count, seed);
        const auto start = std::chrono::steady_clock::now();
        ValueGrain grain;
        for (double w : weights) grain.Add(w);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-40s %8.4f s, %7.1f ns a column, grain %g\n", kind.name, seconds, 1e9 * seconds / count,
                    grain.Grain());
    }
    return 0;
}
