#include "AbacusKidneyColGenMaster.h"

#include <chrono>
#include <cmath>
#include <unordered_set>

#include "AbacusAltruisticConstraint.h"
#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusDonorConstraint.h"
#include "AbacusDynamicConstraint.h"
#include "AbacusKidneyColGenSub.h"
#include "AbacusPatientConstraint.h"
#include "BoundsCalculator.h"
#include "CachedConstraint.h"
#include "CachedObjective.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "frame/AlgorithmContext.h"
#include "frame/Log.h"
#include "coin/Tolerance.h"
#include "frame/NumbersEqual.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "matching/DataStore.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"

namespace {

// A value the scripts give as "dual" from this size on means no bound.
constexpr double kNoDualBound = 1e30;

// Values of an objective that is not integral are equal within this,
// relative to their size.
constexpr Tolerance kValues(1e-9);
// Sums of solver values (a row's activity, a solution's value, a bound
// about to be rounded down) carry the solvers' errors: equal within this,
// relative to their size.
constexpr Tolerance kSums(1e-6);

}  // namespace

AbacusKidneyColGenMaster::AbacusKidneyColGenMaster(
    std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
    std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<IPObjective> objective,
    std::shared_ptr<CycleStrategy> cycleStrategy,
    std::shared_ptr<std::vector<std::shared_ptr<KidneyConstraint>>> constraints,
    std::shared_ptr<FinderContext> finderContext, std::shared_ptr<DataStore> dataStore,
    std::shared_ptr<BoundsCalculator> boundsCalculator)
    : AbacusKidneyMasterBase("kidney",
                             objective->Sense() == IPObjective::MAX ? AbaOptSense::Max : AbaOptSense::Min),
      exchangeList(std::move(exchangeList)), objective(std::make_shared<CachedObjective>(std::move(objective))),
      cycleStrategy(std::move(cycleStrategy)),
      finderContext(std::move(finderContext)), constraints(std::move(constraints)),
      solution(std::make_shared<CycleList>()), dataStore(std::move(dataStore)),
      boundsCalculator(std::move(boundsCalculator)), algorithmContext(std::move(algorithmContext)),
      inputData(std::move(inputData)) {
    const auto manager = this->inputData ? this->inputData->GetIdMapperManager() : nullptr;
    altruisticEntries = manager ? manager->GetAltruisticEntries() : nullptr;
    if (!altruisticEntries) altruisticEntries = std::make_shared<AltruisticEntryMap>();
    // The rows of earlier criteria, each asked of its script once per column.
    auto cached = std::make_shared<std::vector<std::shared_ptr<KidneyConstraint>>>();
    if (this->constraints) {
        for (const auto& row : *this->constraints) cached->push_back(std::make_shared<CachedConstraint>(row));
    }
    this->constraints = cached;
    donorRows = DonorRows(manager);
    participantCount = this->exchangeList->GetParticipantCount();
    for (const auto& entry : *altruisticEntries) {
        const int node = entry.first;
        if (node >= static_cast<int>(altruisticOfNode.size())) altruisticOfNode.resize(node + 1, -1);
        altruisticOfNode[node] = static_cast<int>(altruisticNodes.size());
        altruisticNodes.push_back(node);
    }
}

int AbacusKidneyColGenMaster::AltruisticPosition(int node) const {
    return node >= 0 && node < static_cast<int>(altruisticOfNode.size()) ? altruisticOfNode[node] : -1;
}

void AbacusKidneyColGenMaster::SetSolution(const CycleList& entries) { *solution = entries; }

void AbacusKidneyColGenMaster::ClearSolution() {
    solution->clear();
    numUnusedAltruistics = 0;
}

void AbacusKidneyColGenMaster::SetPricingMode(int mode) {
    if (cycleStrategy->pricingMode != mode) {
        cycleStrategy->pricingMode = mode;
        cycleStrategy->ResetPricingMode();
    }
}

bool AbacusKidneyColGenMaster::Improves(double value) const {
    if (!primalBoundAvailable()) return true;
    const double primal = primalBound();
    return allIntegers ? value > primal + 0.5 : value > primal + kValues.relative(primal);
}

bool AbacusKidneyColGenMaster::BoundsMeet(double dual) const {
    if (!primalBoundAvailable() || std::fabs(dual) >= infinity()) return false;
    const double primal = primalBound();
    if (allIntegers) return std::floor(dual + kSums.relative(dual)) < primal + 0.5;
    return dual <= primal + kValues.relative(primal);
}

bool AbacusKidneyColGenMaster::EvaluateSolution(const CycleList& entries, double& value, int& unused) const {
    std::unordered_set<int> seen;
    std::vector<char> startsChain(altruisticNodes.size(), 0);
    for (const auto& entry : entries) {
        const EntrySet& members = entry->Participants();
        for (auto it = members.Begin(); it != members.End(); it.Next()) {
            if (!seen.insert(*it).second) {
                KLOG(ERROR) << "Participant " << *it << " takes part in two exchanges of a solution";
                return false;
            }
            const int k = AltruisticPosition(*it);
            if (entry->AltruisticCycle() && k >= 0) startsChain[static_cast<std::size_t>(k)] = 1;
        }
    }
    if (donorRows.UsesDonorTwice(entries)) {
        KLOG(ERROR) << "A donor gives in two exchanges of a solution";
        return false;
    }
    unused = 0;
    value = 0.0;
    for (const auto& entry : entries) value += objective->CycleCoeff(entry);
    for (std::size_t k = 0; k < altruisticNodes.size(); ++k) {
        if (!startsChain[k]) {
            ++unused;
            value += objective->AltCoeff(altruisticNodes[k]);
        }
    }
    for (const auto& row : *constraints) {
        double sum = 0.0;
        for (const auto& entry : entries) sum += row->CycleCoeff(entry);
        for (std::size_t k = 0; k < altruisticNodes.size(); ++k) {
            if (!startsChain[k]) sum += row->AltCoeff(altruisticNodes[k]);
        }
        const double bound = row->Bound();
        const bool holds = row->Op() == KidneyConstraint::GEQ ? sum >= bound - kSums.relative(bound)
                                                               : sum <= bound + kSums.relative(bound);
        if (!holds) {
            KLOG(WARNING) << "A solution of value " << sum << " breaks the row " << row->Name() << " (bound "
                          << bound << ")";
            return false;
        }
    }
    return true;
}

void AbacusKidneyColGenMaster::initializeParameters() {
    pricingFreq(1);
    varElimMode(VarElimMode::None);
    if (algorithmContext->maxColGenIterationTime != "00:00:00") maxCowTime(algorithmContext->maxColGenIterationTime);
    if (algorithmContext->strongBranchingCandidates != 0) {
        nBranchingVariableCandidates(algorithmContext->strongBranchingCandidates);
    }
    defaultLpSolver(algorithmContext->GetSolver() == AlgorithmContext::CPLEX ? LpSolver::Cplex : LpSolver::Clp);
    outLevel(algorithmContext->abacusLogging ? OutLevel::Statistics : OutLevel::Silent);
    printLP(algorithmContext->abacusPrintLp);
    enumerationStrategy(EnumStrat::DepthFirst);
    branchingStrategy(BranchingStrat::CloseHalf);
    logSink([](const std::string& text) { KLOG(INFO) << text; });
}

AbaSub* AbacusKidneyColGenMaster::firstSub() { return new AbacusKidneyColGenSub(this); }

void AbacusKidneyColGenMaster::SeedIncumbent() {
    const double p = boundsCalculator->PrimalBound(dataStore);
    if (NumbersEqual(-1.0, p, 1e-4)) return;
    const auto last = dataStore->GetLastResult();
    if (!last) return;
    double value = 0.0;
    int unused = 0;
    if (!EvaluateSolution(*last, value, unused)) {
        KLOG(WARNING) << "The last result does not meet this criterion's rows: no starting solution";
        return;
    }
    if (std::fabs(value - p) > kSums.relative(p)) {
        KLOG(WARNING) << "The criterion gives " << p << " as the value of the last result, its coefficients give "
                      << value << "; starting from " << value;
    }
    if (betterPrimal(value)) {
        KLOG(DEBUG) << "Setting lower bound as " << value;
        primalBound(value);
        ClearSolution();
        SetSolution(*last);
        SetNumUnusedAltruistics(unused);
    }
}

void AbacusKidneyColGenMaster::initializeOptimization() {
    allIntegers = objective->AllIntegers();
    const double d = boundsCalculator->DualBound(dataStore);
    KLOG(DEBUG) << "Setting upper bound as " << d;
    if (std::fabs(d) < kNoDualBound && betterDual(d)) dualBound(d);
    SeedIncumbent();

    cycleStrategy->StartPricing();
    const double left = secondsLeft();
    cycleStrategy->SetSeedDeadline(
        left < 0.0 ? std::chrono::steady_clock::time_point::max()
                   : std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(left)));
    const auto seeds = cycleStrategy->Seed();
    const int seedCount = seeds ? static_cast<int>(seeds->size()) : 0;
    const int a = AltruisticCount();

    KLOG(DEBUG) << "Adding variables.....";
    AbaBuffer<AbaVariable> variables(a + seedCount);
    for (const int node : altruisticNodes) {
        variables.push(new AbacusAltruisticVariable(this, objective->AltCoeff(node), node));
    }
    if (seeds) {
        for (const auto& cycle : *seeds) {
            variables.push(new AbacusCycleVariable(this, objective->CycleCoeff(cycle), cycle, false, nullptr));
        }
    }

    KLOG(DEBUG) << "Adding constraints.....";
    const int rowCount = participantCount + static_cast<int>(constraints->size()) + a + donorRows.Count();
    AbaBuffer<AbaConstraint> rows(rowCount);
    for (int p = 0; p < participantCount; ++p) rows.push(new AbacusPatientConstraint(this, p));
    for (const int node : altruisticNodes) rows.push(new AbacusAltruisticConstraint(this, node));
    for (std::size_t j = 0; j < constraints->size(); ++j) {
        rows.push(new AbacusDynamicConstraint(this, (*constraints)[j], static_cast<int>(j)));
    }
    for (int r = 0; r < donorRows.Count(); ++r) rows.push(new AbacusDonorConstraint(this, r));

    objInteger(allIntegers);
    initializePools(rows, variables, a + seedCount, rowCount, false);
    KLOG(DEBUG) << "Finished problem initialisation";
}
