/*
 * A criterion that solves a pairwise matching under the donor rule and stores it in the data store
 * as the pairwise result. From the number of potential two-cycles in that matching it adds a
 * MaxEffectivePairwiseConstraint that every later criterion's model receives. Its primal bound is
 * the same count taken from the last result.
 */
#include "EffectiveIteration.h"

#include "frame/AlgorithmContext.h"
#include "AlgorithmModeller.h"
#include "cycles/CycleListUtils.h"
#include "matching/DataStore.h"
#include "matching/DirectPairwiseAlgorithm.h"
#include "algorithm/ExchangeData.h"
#include "algorithm/FinderContext.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "MaxEffectivePairwiseConstraint.h"
#include "matching/PairwiseAlgorithm.h"

std::shared_ptr<FinderAlgorithm> EffectiveIteration::Get(const ExchangeData& data, KidneyConstraintList&,
                                                         std::string criteria,
                                                         std::shared_ptr<AlgorithmContext> context) {
    // Its row binds every later criterion, so its answer keeps the donor
    // rule: a donor named for several patients gives once.
    std::shared_ptr<ExchangeAlgorithm> solver;
    // Under column generation the direct pairwise algorithm is used, otherwise the pairwise
    // algorithm, and both get the donor rule.
    if (context->GetUseColumnGeneration()) {
        auto direct = std::make_shared<DirectPairwiseAlgorithm>();
        direct->SetDonorRule(true);
        solver = direct;
    } else {
        auto pairwise = std::make_shared<PairwiseAlgorithm>();
        pairwise->SetDonorRule(true);
        solver = pairwise;
    }
    solver->SetExchangeData(data);
    const auto modeller = GetModeller();
    // Without a modeller the solver gets no data store, and ProcessResult then records no pairwise
    // result.
    if (modeller) {
        solver->SetDataStore(modeller->GetDataStore());
    }
    solver->SetFinderContext(FinderContext::Create(criteria, context->GetMaxCycleSize()));
    return solver;
}

void EffectiveIteration::ProcessResult(std::shared_ptr<FinderAlgorithm> solver, KidneyConstraintList& constraints) {
    const auto result = solver->InternalResult();
    const auto exchange = std::dynamic_pointer_cast<ExchangeAlgorithm>(solver);
    const auto store = exchange ? exchange->GetDataStore() : nullptr;
    if (store) {
        store->SetPairwiseResult(result);
    }
    // n counts potential two-cycles in the matching and becomes the limit of the row added for
    // later criteria.
    const int n = CycleListUtils::GetNumberOfPotentialTwoCycles(*result);
    KLOG(DEBUG) << "Effective number of pairwise exchanges (calculated using LEMON) is " << n;
    constraints.push_back(std::make_shared<MaxEffectivePairwiseConstraint>(n));
}

double EffectiveIteration::PrimalBound(std::shared_ptr<DataStore> dataStore) {
    const auto last = dataStore->GetLastResult();
    // -1 marks that there is no last result yet. Otherwise the bound is the number of potential
    // two-cycles in the last result.
    if (!last) {
        return -1.0;
    }
    return static_cast<double>(CycleListUtils::GetNumberOfPotentialTwoCycles(*last));
}
