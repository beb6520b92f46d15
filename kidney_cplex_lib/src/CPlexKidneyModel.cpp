/*
 * Builds the 0/1 integer programme of one criterion on the Concert-style layer. Build checks its
 * inputs, computes and checks each column's objective value, and prepares the donor rows. AddRows
 * then creates every row range with its bounds. AddColumns creates each column already entered in
 * its rows and the objective, through a ColumnTargets that indexes the rows by position. Columns
 * follow the cycle list's GetCycle order and then the altruistic entries, the order that both the
 * objective values and CPlexKidneyAlgorithm's reading of the solution assume.
 */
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
#include "input/InputData.h"
#include "model/DonorRows.h"

namespace {

// A row coefficient is entered unless it is exactly 0: however tiny or
// negative, it is part of the row.
bool IsEntered(double coefficient) { return coefficient != 0.0; }

// Hands the coefficient, the criterion's name and the column number to SolverValueCheck::Refuse
// when SolverValueCheck::Acceptable rejects it, so the report names where the value came from.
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
    : SolverModel(std::move(inputData), std::move(exchangeList), std::move(algorithmContext), std::move(finderContext)),
      model_(environment_) {}

CPlexKidneyModel::~CPlexKidneyModel() {
    // Frees every row, column and coefficient at once; handles still held
    // elsewhere raise IloException from now on instead of reading freed data.
    environment_.end();
}

// numberOfColumns_ counts cycles and altruistic donors: 3 cycles and 1 altruistic donor give 4
// columns, the length the objective's values are checked against. numberOfRows_ holds only the
// participant rows until AddColumns adds the rest.
void CPlexKidneyModel::Build() {
    if (!cycleStrategy_) {
        throw KidneyException("CycleStrategy must be set before calling CPlexKidneyModel");
    }
    allCycles_ = cycleStrategy_->GetAllCycles();
    if (!allCycles_) {
        throw KidneyException("Cycle strategy must contain AllCyclesList before calling CPlexKidneyModel");
    }
    if (!objective_) {
        throw KidneyException("IPObjective must be set before calling CPlexKidneyModel");
    }
    if (!exchangeList_) {
        throw KidneyException("ExchangeList must be set before calling CPlexKidneyModel");
    }

    const int32_t participants = exchangeList_->GetParticipantCount();
    numberOfRows_ = participants;
    numberOfColumns_ = static_cast<int32_t>(altruisticEntries_->size()) + allCycles_->TotalNumberOfCycles();
    objectiveValues_ = objective_->ColumnValues(allCycles_, altruisticEntries_);
    SolverValueCheck::CheckColumns(objectiveValues_.get(), numberOfColumns_, "the objective " + objective_->Name(),
                                   "coefficient");

    // The donor rows are made before AddRows, which reads their count; without input data they are
    // made with no id mapping.
    donorRows_ = std::make_shared<DonorRows>(inputData_ ? inputData_->GetIdMapperManager() : nullptr);

    KLOG(DEBUG) << "Building CPLEX model";
    // AddRows must run first: AddColumns indexes the finished row array and enters each column
    // into those rows.
    AddRows(participants);
    AddColumns(participants);
    KLOG(DEBUG) << "Finishing building CPLEX model";
}

void CPlexKidneyModel::AddRows(int32_t participants) {
    ranges_ = IloRangeArray(environment_);

    KLOG(DEBUG) << "Adding basic CPlex constraints";
    for (int32_t i = 0; i < participants; ++i) {
        ranges_.add(IloRange(environment_, 0.0, 1.0, ("c" + std::to_string(i)).c_str()));
    }

    KLOG(DEBUG) << "Adding altruistic constraints";
    for (std::size_t k = 0; k < altruisticEntries_->size(); ++k) {
        const std::string prefix = "c_a_" + std::to_string(k);
        // Together with the _geq row below, this holds the donor's chain columns plus its unused
        // column to exactly 1: at most 1 here and at least 1 there.
        ranges_.add(IloRange(environment_, 0.0, 1.0, (prefix + "_leq").c_str()));
        ranges_.add(IloRange(environment_, 1.0, IloInfinity, (prefix + "_geq").c_str()));
    }

    // A donor named for several patients gives in one chosen exchange at
    // most (none in most pools).
    for (int32_t r = 0; r < donorRows_->Count(); ++r) {
        ranges_.add(IloRange(environment_, 0.0, 1.0, ("c_d_" + std::to_string(r)).c_str()));
    }

    KLOG(DEBUG) << "Adding extended CPlex constraints";
    for (const auto& constraint : *constraints_) {
        const std::string name = "c_" + constraint->Name();
        // The bound is checked before its row is made, with the criterion's name for the report.
        SolverValueCheck::Check(constraint->Bound(), "the row of criterion " + constraint->Name(), "the bound");
        // Any operator other than GEQ is treated as at-most.
        if (constraint->Op() == KidneyConstraint::GEQ) {
            ranges_.add(IloRange(environment_, constraint->Bound(), IloInfinity, name.c_str()));
        } else {
            // The lower bound of an at-most row is 0, as in every back-end.
            ranges_.add(IloRange(environment_, 0.0, constraint->Bound(), name.c_str()));
        }
    }
}

// What the columns enter: the rows (direct access: a column touches a
// handful of them), where each kind of row begins, and the objective.
struct CPlexKidneyModel::ColumnTargets {
    // Copies of the range handles, indexed by row number for constant-time access.
    std::vector<IloRange> rows;
    // An altruistic donor -> its "_leq" row (the "_geq" row follows).
    std::unordered_map<int32_t, int32_t> altruisticRowOfDonor;
    int32_t participants = 0;
    int32_t firstDonorRow = 0;
    int32_t firstExtraRow = 0;
    IloObjective objective;
    std::vector<int32_t> usedDonorRows;  // scratch of AddCycleColumn
};

void CPlexKidneyModel::AddColumns(int32_t participants) {
    const int32_t altruistics = static_cast<int32_t>(altruisticEntries_->size());
    ColumnTargets targets;
    targets.participants = participants;
    // Example: 3 participants, 2 altruistic donors, 1 donor row and 1 criterion give rows c0-c2 at
    // 0-2, c_a_0 at 3 and 4, c_a_1 at 5 and 6, c_d_0 at 7, and the criterion's row at 8. So
    // firstDonorRow is 7 and firstExtraRow is 8.
    targets.firstDonorRow = participants + 2 * altruistics;
    targets.firstExtraRow = targets.firstDonorRow + donorRows_->Count();
    IndexRows(targets);
    // An objective whose sense is not MAX is minimised.
    const auto sense = objective_->Sense() == IPObjective::MAX ? IloObjective::Maximize : IloObjective::Minimize;
    // The objective starts with constant 0; each column adds its own coefficient to it.
    targets.objective = IloObjective(environment_, 0.0, sense);
    variables_ = IloNumVarArray(environment_);

    // Cycle columns come first, so column i below the total is GetCycle(i). The unused columns
    // take indices total, total + 1 and so on, matching the objective values.
    AddCycleColumns(targets);
    // One column per altruistic donor left unused.
    const int32_t total = allCycles_->TotalNumberOfCycles();
    int32_t k = 0;
    for (const auto& entry : *altruisticEntries_) {
        AddUnusedAltruistColumn(targets, entry, total + k);
        ++k;
    }

    KLOG(DEBUG) << "Adding CPlex constraints and objective to model";
    // The rows and the objective reach the model only after every column has been entered in them.
    model_.add(ranges_);
    model_.add(targets.objective);
    // In the example above this adds 1 + 4 + 1 rows to the 3 participant rows, 9 in all, matching
    // the rows AddRows made.
    numberOfRows_ += static_cast<int32_t>(constraints_->size()) + 2 * altruistics + donorRows_->Count();
}

void CPlexKidneyModel::IndexRows(ColumnTargets& targets) const {
    targets.rows.reserve(static_cast<std::size_t>(ranges_.getSize()));
    for (IloInt r = 0; r < ranges_.getSize(); ++r) {
        targets.rows.push_back(ranges_[r]);
    }
    int32_t k = 0;
    for (const auto& entry : *altruisticEntries_) {
        // The k-th altruistic entry's _leq row is at participants + 2k: with 3 participants the
        // second entry, k = 1, gets row 5 and its _geq row 6.
        targets.altruisticRowOfDonor[entry.second->donor] = targets.participants + 2 * k;
        ++k;
    }
}

// The cycles in GetCycle order, walked list by list.
void CPlexKidneyModel::AddCycleColumns(ColumnTargets& targets) {
    // Stops at the total and ignores any further cycles in the lists, and raises when the lists
    // run out first, so the number of cycle columns added always equals the total.
    const int32_t total = allCycles_->TotalNumberOfCycles();
    int32_t i = 0;
    for (const auto& bySize : allCycles_->CyclesBySize()) {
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
    // The column starts in the objective with the i-th value, then enters each row below with
    // coefficient 1.
    IloNumColumn column = targets.objective(objectiveValues_[static_cast<std::size_t>(i)]);
    for (int32_t participant : cycle->Participants()) {
        // A participant outside the participant rows would index another kind of row, so it raises
        // instead.
        if (participant < 0 || participant >= targets.participants) {
            throw KidneyException("Participant " + std::to_string(participant) +
                                  " of a cycle has no row in CPlexKidneyModel");
        }
        column += rows[static_cast<std::size_t>(participant)](1.0);
    }
    // A chain enters both rows of its altruistic donor, so that donor's unused column has to be 0
    // to keep the pair at exactly 1.
    if (cycle->AltruisticCycle()) {
        const auto found = targets.altruisticRowOfDonor.find(cycle->AltruisticDonor());
        if (found == targets.altruisticRowOfDonor.end()) {
            throw KidneyException("Cannot find altruistic position");
        }
        column += rows[static_cast<std::size_t>(found->second)](1.0);
        column += rows[static_cast<std::size_t>(found->second) + 1](1.0);
    }
    // Skipped when no donor is named for several patients, the common case.
    if (!donorRows_->Empty()) {
        targets.usedDonorRows.clear();
        // RowsOf fills the scratch list with this cycle's donor-row indices, which firstDonorRow
        // offsets into the row array.
        donorRows_->RowsOf(*cycle, targets.usedDonorRows);
        for (int32_t r : targets.usedDonorRows) {
            column += rows[static_cast<std::size_t>(targets.firstDonorRow + r)](1.0);
        }
    }
    for (std::size_t j = 0; j < constraints_->size(); ++j) {
        AddCriterionCoefficient(column, targets, j, (*constraints_)[j]->CycleCoeff(cycle), i);
    }
    // IloBoolVar makes the column 0/1; the column expression is ended once the variable holds it.
    variables_.add(IloBoolVar(column));
    column.end();
}

void CPlexKidneyModel::AddUnusedAltruistColumn(ColumnTargets& targets, const AltruisticEntryMap::value_type& entry,
                                               int32_t i) {
    const auto& rows = targets.rows;
    IloNumColumn column = targets.objective(objectiveValues_[static_cast<std::size_t>(i)]);
    // An unused column enters only its donor's two altruistic rows and the criterion rows, no
    // participant row.
    const auto found = targets.altruisticRowOfDonor.find(entry.second->donor);
    if (found == targets.altruisticRowOfDonor.end()) {
        throw KidneyException("Cannot find altruistic position constructing alt constraint");
    }
    column += rows[static_cast<std::size_t>(found->second)](1.0);
    column += rows[static_cast<std::size_t>(found->second) + 1](1.0);
    for (std::size_t j = 0; j < constraints_->size(); ++j) {
        AddCriterionCoefficient(column, targets, j, (*constraints_)[j]->AltCoeff(entry.first), i);
    }
    variables_.add(IloBoolVar(column));
    column.end();
}

// Checks the coefficient of column i in the j-th earlier criterion's row and
// enters it unless it is 0.
void CPlexKidneyModel::AddCriterionCoefficient(IloNumColumn& column, const ColumnTargets& targets, std::size_t j,
                                               double coefficient, int32_t i) const {
    // Every coefficient is checked, 0 included, but only a nonzero one is entered. The row at
    // firstExtraRow + j is the j-th criterion's, since AddRows added the criterion rows in the
    // same order.
    CheckRowCoefficient(coefficient, *(*constraints_)[j], i);
    if (IsEntered(coefficient)) {
        column += targets.rows[static_cast<std::size_t>(targets.firstExtraRow) + j](coefficient);
    }
}
