// Times the two unbounded bounds on generated pools, as a run asks for them:
// through the data store's first request.  Build in Release and run
//     unbounded_benchmark [density ...]
// (default densities 0.1 and 0.3: the chance that a donor can give to a
// given other patient).  Pools have 400 and 1,000 pairs, a second donor for
// one pair in five and one altruistic donor per 50 pairs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "frame/AlgorithmContext.h"
#include "matching/DataStore.h"
#include "frame/Log.h"
#include "PoolBuilder.h"

namespace {

template <typename Request>
double Seconds(const Request& request) {
    const auto start = std::chrono::steady_clock::now();
    request();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    Log::FileName = "";
    std::vector<double> densities;
    for (int i = 1; i < argc; ++i) densities.push_back(std::atof(argv[i]));
    if (densities.empty()) densities = {0.1, 0.3};

    std::printf("%6s %8s %9s %9s %14s %10s %14s\n", "pairs", "density", "arcs", "size", "UnboundedSize", "weight",
                "UnboundedWeight");
    for (double density : densities) {
        for (int pairs : {400, 1000}) {
            std::mt19937 random(static_cast<unsigned>(pairs));
            auto pool = PoolBuilder::Random(random, pairs, pairs / 50, density, 0.2);
            pool.Build();
            auto context = std::make_shared<AlgorithmContext>();
            context->SetAltruisticChainLength(1);
            DataStore store(pool.input, pool.list, nullptr, context);
            int32_t size = 0, weight = 0;
            const double sizeSeconds = Seconds([&] { size = store.UnboundedSize(); });
            const double weightSeconds = Seconds([&] { weight = store.UnboundedWeight(); });
            std::printf("%6d %8.3f %9d %9d %12.3f s %10d %12.3f s\n", pairs, density, pool.list->GetEntryCount(), size,
                        sizeSeconds, weight, weightSeconds);
        }
    }
    return 0;
}
