#include "CPlexKidneyModel.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "graph/ExchangeList.h"
#include "model/IPObjective.h"
#include "model/KidneyConstraint.h"
#include "model/SolverValueCheck.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/NumbersEqual.h"
#include "input/InputData.h"
#include "model/DonorRows.h"

namespace {

// A row coefficient is entered unless it is exactly 0 (NumbersEqual against
// 0 holds only for 0 itself, whatever the tolerance).
constexpr double kZeroTolerance = 1e-5;

bool IsEntered(double coefficient) { return !NumbersEqual(coefficient, 0.0, kZeroTolerance); }

void CheckRowCoefficient(double coefficient, const KidneyConstraint& row, int32_t column) {
    if (!SolverValueCheck::Acceptable(coefficient)) {
        SolverValueCheck::Refuse(KHERE, coefficient, "the row of criterion " + row.Name(),
                                 "the coefficient of column " + std::to_string(column));
    }
}

}  // namespace

CPlexKidneyModel::CPlexKidneyModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                                   std::shared_ptr<AlgorithmContext> algorithmContext,
                                   std::shared_ptr<FinderContext> finderContext)
    : SolverModel(std::move(inputData), std::move(exchangeList), std::move(algorithmContext),
                  std::move(finderContext)),
      model(environment) {}

CPlexKidneyModel::~CPlexKidneyModel() {
    // Frees every row, column and coefficient at once; handles still held
    // elsewhere raise IloException from now on instead of reading freed data.
    environment.end();
}

void CPlexKidneyModel::Build() {
    if (!cycleStrategy) {
        throw KidneyException("CycleStrategy must be set before calling CPlexKidneyModel");
    }
    allCycles = cycleStrategy->GetAllCycles();
    if (!allCycles) {
        throw KidneyException("Cycle strategy must contain AllCyclesList before calling CPlexKidneyModel");
    }
    if (!objective) {
        throw KidneyException("IPObjective must be set before calling CPlexKidneyModel");
    }
    if (!exchangeList) {
        throw KidneyException("ExchangeList must be set before calling CPlexKidneyModel");
    }

    const int32_t participants = exchangeList->GetParticipantCount();
    numberOfRows = participants;
    numberOfColumns = static_cast<int32_t>(altruisticEntries->size()) + allCycles->TotalNumberOfCycles();
    objectiveValues = objective->ColumnValues(allCycles, altruisticEntries);
    SolverValueCheck::CheckColumns(objectiveValues.get(), numberOfColumns, "the objective " + objective->Name(),
                                   "coefficient");

    donorRows = std::make_shared<DonorRows>(inputData ? inputData->GetIdMapperManager() : nullptr);

    KLOG(DEBUG) << "Building CPLEX model";
    AddRows(participants);
    AddColumns(participants);
    KLOG(DEBUG) << "Finishing building CPLEX model";
}

void CPlexKidneyModel::AddRows(int32_t participants) {
    ranges = IloRangeArray(environment);

    KLOG(DEBUG) << "Adding basic CPlex constraints";
    for (int32_t i = 0; i < participants; ++i) {
        ranges.add(IloRange(environment, 0.0, 1.0, ("c" + std::to_string(i)).c_str()));
    }

    KLOG(DEBUG) << "Adding altruistic constraints";
    for (std::size_t k = 0; k < altruisticEntries->size(); ++k) {
        const std::string prefix = "c_a_" + std::to_string(k);
        ranges.add(IloRange(environment, 0.0, 1.0, (prefix + "_leq").c_str()));
        ranges.add(IloRange(environment, 1.0, IloInfinity, (prefix + "_geq").c_str()));
    }

    // A donor named for several patients gives in one chosen exchange at
    // most (none in most pools).
    for (int32_t r = 0; r < donorRows->Count(); ++r) {
        ranges.add(IloRange(environment, 0.0, 1.0, ("c_d_" + std::to_string(r)).c_str()));
    }

    KLOG(DEBUG) << "Adding extended CPlex constraints";
    for (const auto& constraint : *constraints) {
        const std::string name = "c_" + constraint->Name();
        SolverValueCheck::Check(constraint->Bound(), "the row of criterion " + constraint->Name(), "the bound");
        if (constraint->Op() == KidneyConstraint::GEQ) {
            ranges.add(IloRange(environment, constraint->Bound(), IloInfinity, name.c_str()));
        } else {
            // The lower bound of an at-most row is 0, as in every back-end.
            ranges.add(IloRange(environment, 0.0, constraint->Bound(), name.c_str()));
        }
    }
}

// What the columns enter: the rows (direct access: a column touches a
// handful of them), where each kind of row begins, and the objective.
struct CPlexKidneyModel::ColumnTargets {
    std::vector<IloRange> rows;
    // An altruistic donor -> its "_leq" row (the "_geq" row follows).
    std::unordered_map<int32_t, int32_t> altruisticRowOfDonor;
    int32_t participants = 0;
    int32_t firstDonorRow = 0;
    int32_t firstExtraRow = 0;
    IloObjective objective;
    std::vector<int32_t> usedDonorRows;   // scratch of AddCycleColumn
};

void CPlexKidneyModel::AddColumns(int32_t participants) {
    const int32_t altruistics = static_cast<int32_t>(altruisticEntries->size());
    ColumnTargets targets;
    targets.participants = participants;
    targets.firstDonorRow = participants + 2 * altruistics;
    targets.firstExtraRow = targets.firstDonorRow + donorRows->Count();
    IndexRows(targets);
    const auto sense = objective->Sense() == IPObjective::MAX ? IloObjective::Maximize : IloObjective::Minimize;
    targets.objective = IloObjective(environment, 0.0, sense);
    variables = IloNumVarArray(environment);

    AddCycleColumns(targets);
    // One column per altruistic donor left unused.
    const int32_t total = allCycles->TotalNumberOfCycles();
    int32_t k = 0;
    for (const auto& entry : *altruisticEntries) {
        AddUnusedAltruistColumn(targets, entry, total + k);
        ++k;
    }

    KLOG(DEBUG) << "Adding CPlex constraints and objective to model";
    model.add(ranges);
    model.add(targets.objective);
    numberOfRows += static_cast<int32_t>(constraints->size()) + 2 * altruistics + donorRows->Count();
}

void CPlexKidneyModel::IndexRows(ColumnTargets& targets) const {
    targets.rows.reserve(static_cast<std::size_t>(ranges.getSize()));
    for (IloInt r = 0; r < ranges.getSize(); ++r) {
        targets.rows.push_back(ranges[r]);
    }
    int32_t k = 0;
    for (const auto& entry : *altruisticEntries) {
        targets.altruisticRowOfDonor[entry.second->donor] = targets.participants + 2 * k;
        ++k;
    }
}

// The cycles in GetCycle order, walked list by list.
void CPlexKidneyModel::AddCycleColumns(ColumnTargets& targets) {
    const int32_t total = allCycles->TotalNumberOfCycles();
    int32_t i = 0;
    for (const auto& bySize : allCycles->CyclesBySize()) {
        for (const auto& cycle : *bySize.second) {
            if (i >= total) {
                break;
            }
            AddCycleColumn(targets, cycle, i);
            ++i;
        }
    }
    if (i < total) {
        throw KidneyException("The list of all cycles holds fewer cycles than its total in CPlexKidneyModel");
    }
}

void CPlexKidneyModel::AddCycleColumn(ColumnTargets& targets, const std::shared_ptr<CycleEntry>& cycle, int32_t i) {
    const auto& rows = targets.rows;
    IloNumColumn column = targets.objective(objectiveValues[static_cast<std::size_t>(i)]);
    for (int32_t participant : cycle->Participants()) {
        if (participant < 0 || participant >= targets.participants) {
            throw KidneyException("Participant " + std::to_string(participant) +
                                  " of a cycle has no row in CPlexKidneyModel");
        }
        column += rows[static_cast<std::size_t>(participant)](1.0);
    }
    if (cycle->AltruisticCycle()) {
        const auto found = targets.altruisticRowOfDonor.find(cycle->AltruisticDonor());
        if (found == targets.altruisticRowOfDonor.end()) {
            throw KidneyException("Cannot find altruistic position");
        }
        column += rows[static_cast<std::size_t>(found->second)](1.0);
        column += rows[static_cast<std::size_t>(found->second) + 1](1.0);
    }
    if (!donorRows->Empty()) {
        targets.usedDonorRows.clear();
        donorRows->RowsOf(*cycle, targets.usedDonorRows);
        for (int32_t r : targets.usedDonorRows) {
            column += rows[static_cast<std::size_t>(targets.firstDonorRow + r)](1.0);
        }
    }
    for (std::size_t j = 0; j < constraints->size(); ++j) {
        AddCriterionCoefficient(column, targets, j, (*constraints)[j]->CycleCoeff(cycle), i);
    }
    variables.add(IloBoolVar(column));
    column.end();
}

void CPlexKidneyModel::AddUnusedAltruistColumn(ColumnTargets& targets,
                                               const AltruisticEntryMap::value_type& entry, int32_t i) {
    const auto& rows = targets.rows;
    IloNumColumn column = targets.objective(objectiveValues[static_cast<std::size_t>(i)]);
    const auto found = targets.altruisticRowOfDonor.find(entry.second->donor);
    if (found == targets.altruisticRowOfDonor.end()) {
        throw KidneyException("Cannot find altruistic position constructing alt constraint");
    }
    column += rows[static_cast<std::size_t>(found->second)](1.0);
    column += rows[static_cast<std::size_t>(found->second) + 1](1.0);
    for (std::size_t j = 0; j < constraints->size(); ++j) {
        AddCriterionCoefficient(column, targets, j, (*constraints)[j]->AltCoeff(entry.first), i);
    }
    variables.add(IloBoolVar(column));
    column.end();
}

// Checks the coefficient of column i in the j-th earlier criterion's row and
// enters it unless it is 0.
void CPlexKidneyModel::AddCriterionCoefficient(IloNumColumn& column, const ColumnTargets& targets, std::size_t j,
                                               double coefficient, int32_t i) const {
    CheckRowCoefficient(coefficient, *(*constraints)[j], i);
    if (IsEntered(coefficient)) {
        column += targets.rows[static_cast<std::size_t>(targets.firstExtraRow) + j](coefficient);
    }
}
