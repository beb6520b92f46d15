/*
 * Builds seeders from the context's colon-separated list of names, in list order. NextSeeder then
 * hands them out one at a time, each given lastResult_, and returns nullptr after the last. Any
 * unknown name throws from the constructor, so a bad list fails before seeding starts.
 */
#include "pricing/SeedController.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/classification.hpp>

#include "frame/AlgorithmContext.h"
#include "frame/KidneyException.h"
#include "pricing/LastResultSeeder.h"
#include "pricing/MultiCycleSeeder.h"
#include "pricing/RandomCycleSeeder.h"

SeedController::SeedController(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                               std::shared_ptr<AlgorithmContext> algorithmContext)
    : exchangeList_(std::move(exchangeList)),
      inputData_(std::move(inputData)),
      algorithmContext_(std::move(algorithmContext)) {
    CreateSeeders();
}

SeedController::~SeedController() = default;

void SeedController::CreateSeeders() {
    std::vector<std::string> names;
    const std::string list = algorithmContext_->GetSeeders();
    // An empty list or a doubled colon yields an empty name, which also throws below.
    boost::algorithm::split(names, list, boost::algorithm::is_any_of(":"));
    for (const auto& name : names) {
        if (name == "last_result") {
            seeders_.push_back(std::make_shared<LastResultSeeder>(exchangeList_, inputData_, algorithmContext_));
        } else if (name == "multi") {
            seeders_.push_back(std::make_shared<MultiCycleSeeder>(exchangeList_, inputData_, algorithmContext_));
        } else if (name == "random") {
            seeders_.push_back(std::make_shared<RandomCycleSeeder>(exchangeList_, inputData_, algorithmContext_));
        } else {
            throw KidneyException("Unrecognised seeder");
        }
    }
}

// nextIndex_ only grows here, so each seeder is handed out once.
std::shared_ptr<Seeder> SeedController::NextSeeder() {
    if (nextIndex_ >= seeders_.size()) {
        return nullptr;
    }
    auto seeder = seeders_[nextIndex_++];
    seeder->SetLastResult(lastResult_);
    return seeder;
}
