/*
 * Builds the branch-and-price master of one criterion and sets it up for optimisation. The
 * objective and the earlier criteria's rows are wrapped so that their script values pass through
 * one ColumnValueTable, possibly kept from the run's previous model, and each value is held
 * against its script's limit. initializeOptimization sets the bounds, seeds an incumbent from the
 * last result, then lays out the rows (patients, altruistic nodes, dynamic rows, donor rows) and
 * the starting columns. EvaluateSolution checks whole solutions; Improves and BoundsMeet compare
 * values, counting in whole units when the objective is integral. CarryValues hands the table to
 * the next model.
 */
#include "AbacusKidneyColGenMaster.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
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
#include "ScriptLimit.h"
#include "CoinFinite.hpp"
#include "coin/RowSum.h"
#include "coin/ValueTolerances.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleEntryGenerator.h"
#include "cycles/CycleStrategy.h"
#include "frame/AlgorithmContext.h"
#include "frame/InputExcerpt.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "matching/DataStore.h"
#include "pricing/CycleFinder.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/ProblemInfo.h"

namespace {

// A value the scripts give as "dual" from this size on means no bound.
constexpr double kNoDualBound = 1e30;

}  // namespace

// The base is built from the objective parameter before objective_ takes it over and is later
// replaced by its cached wrapper.
AbacusKidneyColGenMaster::AbacusKidneyColGenMaster(
    std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
    std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<IPObjective> objective,
    std::shared_ptr<CycleStrategy> cycleStrategy,
    std::shared_ptr<std::vector<std::shared_ptr<KidneyConstraint>>> constraints,
    std::shared_ptr<FinderContext> finderContext, std::shared_ptr<DataStore> dataStore,
    std::shared_ptr<BoundsCalculator> boundsCalculator)
    : AbacusKidneyMasterBase("kidney", objective->Sense() == IPObjective::MAX ? AbaOptSense::Max : AbaOptSense::Min),
      exchangeList_(std::move(exchangeList)),
      objective_(std::move(objective)),
      cycleStrategy_(std::move(cycleStrategy)),
      finderContext_(std::move(finderContext)),
      constraints_(std::move(constraints)),
      solution_(std::make_shared<CycleList>()),
      dataStore_(std::move(dataStore)),
      boundsCalculator_(std::move(boundsCalculator)),
      algorithmContext_(std::move(algorithmContext)),
      inputData_(std::move(inputData)),
      chains_(nullptr) {
    const auto manager = this->inputData_ ? this->inputData_->GetIdMapperManager() : nullptr;
    // Without input data or altruistic entries an empty map is used, so ChainRule and the loops
    // below see no altruistic node.
    altruisticEntries_ = manager ? manager->GetAltruisticEntries() : nullptr;
    if (!altruisticEntries_) altruisticEntries_ = std::make_shared<AltruisticEntryMap>();
    chains_ = ChainRule(altruisticEntries_);
    // The objective and the rows of earlier criteria, each asked of its
    // script once per column, share one table: value 0 of a column is the
    // objective's, value 1 + j the coefficient in row j.  The run's previous
    // model leaves its table: the values of the scripts both models have
    // (its rows, and its objective, now a row) are kept.
    const int rowCount = this->constraints_ ? static_cast<int>(this->constraints_->size()) : 0;
    // valueIds_ records which script each value slot belongs to; an id of 0 is never matched with
    // a carried slot, because the inner loop's condition stops on it.
    valueIds_.assign(static_cast<std::size_t>(1 + rowCount), 0);
    valueIds_[0] = objective_->ValuesId();
    for (int j = 0; j < rowCount; ++j) {
        valueIds_[static_cast<std::size_t>(1 + j)] = (*this->constraints_)[static_cast<std::size_t>(j)]->ValuesId();
    }
    std::vector<uint64_t> carriedIds;
    auto carried = dataStore_ ? dataStore_->TakeCarriedValues(carriedIds) : nullptr;
    // from[k] is the carried slot whose id equals slot k's, -1 when none; e.g. carried ids {A, B}
    // and new ids {C, A, B} give from {-1, 0, 1}: the old objective's values serve row 0, and the
    // new objective's are unknown.
    std::vector<int> from(valueIds_.size(), -1);
    bool kept = false;
    for (std::size_t k = 0; k < valueIds_.size(); ++k) {
        for (std::size_t t = 0; t < carriedIds.size() && valueIds_[k] != 0; ++t) {
            if (carriedIds[t] == valueIds_[k]) {
                from[k] = static_cast<int>(t);
                kept = true;
                break;
            }
        }
    }
    // The carried table is reused only when at least one slot matches, rearranged to the new
    // layout with unmatched slots unknown; otherwise it is dropped and a table with 1 + rowCount
    // values per column is made.
    if (carried && kept) {
        carried->Rearrange(from);
        values_ = std::move(carried);
        KLOG(DEBUG) << "Script values of " << values_->Columns() << " columns kept from the previous model";
    } else {
        carried.reset();
        values_ = std::make_shared<ColumnValueTable>(1 + rowCount);
    }
    // Every value is held against its script's limit, which pricing prunes
    // by; a limit found to be no bound stays so for the run (the data
    // store's record, by ValuesId or, for values shared with nothing, by
    // the object).
    const auto broken = dataStore_ ? dataStore_->LimitsNotBounds() : nullptr;
    // A limit's key is its script's ValuesId, or the object's address when the id is 0, so a limit
    // found broken for a script shared with nothing is recorded for that object only.
    const auto key = [](uint64_t id, const void* object) {
        return id != 0 ? id : static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(object));
    };
    auto cachedObjective = std::make_shared<CachedObjective>(objective_, values_, 0);
    cachedObjective->WatchLimit(std::make_unique<ScriptLimit>(objective_->Name(), objective_->ScriptPath(),
                                                              key(valueIds_[0], objective_.get()), broken));
    // From here objective_ is the wrapper reading slot 0, so every later CycleCoeff and AltCoeff
    // goes through the table and the limit check.
    objective_ = cachedObjective;
    auto cached = std::make_shared<std::vector<std::shared_ptr<KidneyConstraint>>>();
    for (int j = 0; j < rowCount; ++j) {
        const auto& inner = (*this->constraints_)[static_cast<std::size_t>(j)];
        // Row j of the criteria reads slot 1 + j, matching valueIds_.
        auto row = std::make_shared<CachedConstraint>(inner, values_, 1 + j);
        row->WatchLimit(std::make_unique<ScriptLimit>(
            inner->Name(), inner->ScriptPath(), key(valueIds_[static_cast<std::size_t>(1 + j)], inner.get()), broken));
        cached->push_back(std::move(row));
    }
    // constraints_ now holds the wrapped rows, which RowLimit, EvaluateSolution and the dynamic
    // rows all use.
    this->constraints_ = cached;
    donorRows_ = DonorRows(manager);
    participantCount_ = this->exchangeList_->GetParticipantCount();
    for (const auto& entry : *altruisticEntries_) {
        const int node = entry.first;
        // altruisticOfNode_ maps a node to its position in altruisticNodes_, grown on demand with
        // -1 for other nodes; the positions follow the map's iteration order and give the
        // altruistic row offsets.
        if (node >= static_cast<int>(altruisticOfNode_.size())) altruisticOfNode_.resize(node + 1, -1);
        altruisticOfNode_[node] = static_cast<int>(altruisticNodes_.size());
        altruisticNodes_.push_back(node);
    }
}

void AbacusKidneyColGenMaster::CarryValues() {
    // Hands the table and its slot ids to the data store, where the next model's constructor takes
    // them back and matches them by id; the algorithm calls this before rebuilding after a breach
    // and after the search.
    if (dataStore_) dataStore_->CarryValues(values_, valueIds_);
}

const double* AbacusKidneyColGenMaster::ValuesFor(const std::shared_ptr<CycleEntry>& entry) {
    // Files the entry when it is new and returns its values; the pointer holds only until the next
    // Column call, which may reuse the scratch column or grow the arrays.
    return values_->ValuesOf(values_->Column(entry));
}

bool AbacusKidneyColGenMaster::TableHoldsPoolColumnsOnly() {
    const int32_t maxCycle = algorithmContext_->GetMaxCycleSize();
    const int32_t chainLength = algorithmContext_->GetAltruisticChainLength();
    std::optional<CycleEntryGenerator> generator;  // made only when a key is asked
    // Only keys filed since the last call are checked, against the current maximum cycle size and
    // chain length; the generator is built at the first key asked, so a table with nothing new
    // costs no setup, and a false answer stays false.
    return values_->EveryKey([&](const int32_t* pairs, std::size_t size) {
        if (!generator) {
            const auto manager = inputData_->GetIdMapperManager();
            generator.emplace(inputData_->GetWeightConfig(), manager ? manager->GetAltruisticEntries() : nullptr);
        }
        if (generator->NamesColumn(pairs, size, *exchangeList_, maxCycle, chainLength)) return true;
        KLOG(DEBUG) << "The script values' table holds a column that is no column of the pool";
        return false;
    });
}

double AbacusKidneyColGenMaster::RowLimit(int j) {
    const auto at = static_cast<std::size_t>(j);
    // Each row's limit is asked once and kept, NaN marking not yet asked; the cache is reset
    // whenever its size differs from the number of rows.
    if (rowLimits_.size() != constraints_->size()) rowLimits_.assign(constraints_->size(), ColumnValueTable::Unknown());
    if (!ColumnValueTable::Known(rowLimits_[at])) {
        ProblemInfo info;
        CycleFinder::DescribeProblem(*exchangeList_, *inputData_, *algorithmContext_, info);
        rowLimits_[at] = (*constraints_)[at]->Limit(info);
    }
    return rowLimits_[at];
}

int AbacusKidneyColGenMaster::AltruisticPosition(int node) const {
    // -1 for a negative node, a node past the map or a node that is not altruistic.
    return node >= 0 && node < static_cast<int>(altruisticOfNode_.size()) ? altruisticOfNode_[node] : -1;
}

void AbacusKidneyColGenMaster::SetSolution(const CycleList& entries) {
    *solution_ = entries;
    // Replaces the whole solution; its values are noted for the same reason as in NoteValues.
    NoteValues(entries);
}

void AbacusKidneyColGenMaster::AddToSolution(std::shared_ptr<CycleEntry> entry) {
    // The value is noted before the entry is stored, as NoteValues does for whole solutions.
    noteValue(objective_->CycleCoeff(entry));
    solution_->push_back(std::move(entry));
}

void AbacusKidneyColGenMaster::NoteValues(const CycleList& entries) {
    // A solution found over columns the framework never held (the last
    // result, the root proof's) is told apart from others by their values
    // too.
    for (const auto& entry : entries) noteValue(objective_->CycleCoeff(entry));
}

void AbacusKidneyColGenMaster::ClearSolution() {
    solution_->clear();
    // Also resets the unused-altruistic count, which SetNumUnusedAltruistics sets again for a new
    // solution.
    numUnusedAltruistics_ = 0;
}

void AbacusKidneyColGenMaster::SetPricingMode(int mode) {
    if (cycleStrategy_->pricingMode != mode) {
        cycleStrategy_->pricingMode = mode;
        cycleStrategy_->ResetPricingMode();
    }
}

bool AbacusKidneyColGenMaster::Improves(double value) const {
    // Without an incumbent every value improves. With an integral objective a value must exceed
    // the primal by more than 0.5, so primal 10 admits 11 but not 10.4; otherwise valueSlack
    // decides.
    if (!primalBoundAvailable()) return true;
    const double primal = primalBound();
    return allIntegers_ ? value > primal + 0.5 : value > primal + valueSlack(primal);
}

bool AbacusKidneyColGenMaster::BoundsMeet(double dual) const {
    // No incumbent or an infinite dual never meets. Integral case: the dual plus kSums' relative
    // slack is floored, so a dual of 12.9999999 becomes 13, and 13 < 13.5 meets a primal of 13; a
    // dual of 13.6 also floors to 13 and meets it.
    if (!primalBoundAvailable() || std::fabs(dual) >= infinity()) return false;
    const double primal = primalBound();
    if (allIntegers_) return std::floor(dual + kSums.relative(dual)) < primal + 0.5;
    return dual <= primal + valueSlack(primal);
}

bool AbacusKidneyColGenMaster::Admits(const CycleEntry& entry) const {
    if (chains_.Keeps(entry)) return true;
    // A rejected entry is logged and left out rather than raising, so seeding skips it and
    // EvaluateSolution fails the solution.
    KLOG(ERROR) << "Left out, no exchange (a chain holds one altruistic donor's node, its own): "
                << entry.ToText(inputData_ ? inputData_->GetIdMapperManager() : nullptr);
    return false;
}

bool AbacusKidneyColGenMaster::EvaluateSolution(const CycleList& entries, double& value, int& unused,
                                                bool report) const {
    std::unordered_set<int> seen;
    // startsChain[k] marks altruistic position k as used by a chain; a node found only in a
    // non-chain entry counts as unused.
    std::vector<char> startsChain(altruisticNodes_.size(), 0);
    for (const auto& entry : entries) {
        if (!Admits(*entry)) return false;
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
    if (donorRows_.UsesDonorTwice(entries)) {
        KLOG(ERROR) << "A donor gives in two exchanges of a solution";
        return false;
    }
    unused = 0;
    value = 0.0;
    for (const auto& entry : entries) value += objective_->CycleCoeff(entry);
    // Each unused altruistic node adds its AltCoeff to the value and one to unused.
    for (std::size_t k = 0; k < altruisticNodes_.size(); ++k) {
        if (!startsChain[k]) {
            ++unused;
            value += objective_->AltCoeff(altruisticNodes_[k]);
        }
    }
    for (const auto& row : *constraints_) {
        // Summed as the criterion's script sums its bound: the solution's
        // exchanges in order.
        RowSum sum;
        for (const auto& entry : entries) sum.Add(row->CycleCoeff(entry));
        for (std::size_t k = 0; k < altruisticNodes_.size(); ++k) {
            if (!startsChain[k]) sum.Add(row->AltCoeff(altruisticNodes_[k]));
        }
        const double bound = row->Bound();
        // A GEQ row is checked with no upper limit, any other with no lower limit.
        const bool holds = row->Op() == KidneyConstraint::GEQ ? sum.Meets(bound, COIN_DBL_MAX)
                                                              : sum.Meets(-COIN_DBL_MAX, bound);
        if (!holds) {
            if (report) {
                KLOG(WARNING) << "A solution of value " << sum.Value() << " breaks the row " << row->Name()
                              << " (bound " << bound << ")";
            }
            return false;
        }
    }
    return true;
}

void AbacusKidneyColGenMaster::initializeParameters() {
    // Pricing runs at every LP and no column is eliminated, so every column stays in the pool.
    pricingFreq(1);
    varElimMode(VarElimMode::None);
    const std::string& cowTime = algorithmContext_->maxColGenIterationTime;
    if (cowTime != "00:00:00") {
        try {
            maxCowTime(cowTime);
        } catch (const std::invalid_argument&) {
            // The framework's message quotes the whole text, however long.
            throw KidneyException("The max_col_gen_iteration_time \"" + InputExcerpt(cowTime) +
                                  "\" is not of the form hh:mm:ss");
        }
    }
    // 0 leaves the framework's own number of branching candidates.
    if (algorithmContext_->strongBranchingCandidates != 0) {
        nBranchingVariableCandidates(algorithmContext_->strongBranchingCandidates);
    }
    defaultLpSolver(algorithmContext_->GetSolver() == AlgorithmContext::CPLEX ? LpSolver::Cplex : LpSolver::Clp);
    outLevel(algorithmContext_->abacusLogging ? OutLevel::Statistics : OutLevel::Silent);
    printLP(algorithmContext_->abacusPrintLp);
    enumerationStrategy(EnumStrat::DepthFirst);
    branchingStrategy(BranchingStrat::CloseHalf);
    logSink([](const std::string& text) { KLOG(INFO) << text; });
}

AbaSub* AbacusKidneyColGenMaster::firstSub() { return new AbacusKidneyColGenSub(this); }

void AbacusKidneyColGenMaster::SeedIncumbent() {
    // When p is -1, within kNoBoundAnswer's tolerance, or there is no last result, no incumbent is
    // seeded. Otherwise the last result must meet this criterion's rows, and its value is
    // recomputed from the coefficients; that recomputed value is used even when it differs from p
    // beyond kSums.
    const double p = boundsCalculator_->PrimalBound(dataStore_);
    if (std::fabs(p + 1.0) < kNoBoundAnswer.relative(p)) return;
    const auto last = dataStore_->GetLastResult();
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
    // Taken only when betterPrimal accepts it, replacing the primal bound, the solution and the
    // unused count together.
    if (betterPrimal(value)) {
        KLOG(DEBUG) << "Setting lower bound as " << value;
        primalBound(value);
        ClearSolution();
        SetSolution(*last);
        SetNumUnusedAltruistics(unused);
    }
}

void AbacusKidneyColGenMaster::initializeOptimization() {
    // allIntegers_ is set first so that every comparison made from here on, and objInteger below,
    // use it.
    allIntegers_ = objective_->AllIntegers();
    const double d = boundsCalculator_->DualBound(dataStore_);
    KLOG(DEBUG) << "Setting upper bound as " << d;
    // A dual of magnitude 1e30 or more means no bound and is not set; a smaller one is set only
    // when betterDual accepts it.
    if (std::fabs(d) < kNoDualBound && betterDual(d)) dualBound(d);
    SeedIncumbent();

    cycleStrategy_->StartPricing();
    // Seeding and every pricing search of this master stop with its time.
    cycleStrategy_->SetDeadline(timeEnd());
    const auto seeds = cycleStrategy_->Seed();
    const int seedCount = seeds ? static_cast<int>(seeds->size()) : 0;
    const int a = AltruisticCount();

    KLOG(DEBUG) << "Adding variables.....";
    // One column per altruistic node, then the admitted seeds; the buffer is sized for all seeds,
    // so rejected ones only leave room unused.
    AbaBuffer<AbaVariable> variables(a + seedCount);
    for (const int node : altruisticNodes_) {
        variables.push(new AbacusAltruisticVariable(this, objective_->AltCoeff(node), node));
    }
    if (seeds) {
        for (const auto& cycle : *seeds) {
            if (!Admits(*cycle)) continue;
            variables.push(new AbacusCycleVariable(this, objective_->CycleCoeff(cycle), cycle, false, nullptr));
        }
    }

    KLOG(DEBUG) << "Adding constraints.....";
    // The push order below fixes the row indices: patients, altruistic nodes, dynamic rows, donor
    // rows; e.g. 10 participants, 2 altruistic nodes, 1 criterion row and 3 donor rows give 16
    // rows, the dynamic row at 12 and the donor rows at 13 to 15.
    const int rowCount = participantCount_ + static_cast<int>(constraints_->size()) + a + donorRows_.Count();
    AbaBuffer<AbaConstraint> rows(rowCount);
    for (int p = 0; p < participantCount_; ++p) rows.push(new AbacusPatientConstraint(this, p));
    for (const int node : altruisticNodes_) rows.push(new AbacusAltruisticConstraint(this, node));
    for (std::size_t j = 0; j < constraints_->size(); ++j) {
        rows.push(new AbacusDynamicConstraint(this, (*constraints_)[j], static_cast<int>(j)));
    }
    for (int r = 0; r < donorRows_.Count(); ++r) rows.push(new AbacusDonorConstraint(this, r));

    objInteger(allIntegers_);
    initializePools(rows, variables, a + seedCount, rowCount, false);
    KLOG(DEBUG) << "Finished problem initialisation";
}
