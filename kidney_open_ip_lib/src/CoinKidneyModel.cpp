#include "CoinKidneyModel.h"

#include <algorithm>
#include <limits>
#include <new>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleStrategy.h"
#include "cycles/EntrySet.h"
#include "model/KidneyConstraint.h"
#include "model/SolverValueCheck.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "input/InputData.h"
#include "model/DonorRows.h"

CoinKidneyModel::CoinKidneyModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                                 std::shared_ptr<AlgorithmContext> algorithmContext,
                                 std::shared_ptr<FinderContext> finderContext)
    : SolverModel(std::move(inputData), std::move(exchangeList), std::move(algorithmContext),
                  std::move(finderContext)) {}

void CoinKidneyModel::Build() {
    if (!cycleStrategy_) {
        throw KidneyException("CycleStrategy must be set before calling CoinKidneyModel");
    }
    allCycles_ = cycleStrategy_->GetAllCycles();
    if (!allCycles_) {
        throw KidneyException("Cycle strategy must supply all the cycles for the CoinKidneyModel");
    }
    if (!objective_) {
        throw KidneyException("IPObjective must be set before calling CoinKidneyModel");
    }
    numberOfRows_ = allCycles_->NumberOfParticipants();
    numberOfColumns_ = static_cast<int32_t>(altruisticEntries_->size()) + allCycles_->TotalNumberOfCycles();
    KLOG(INFO) << "Starting to build COIN model.....";
    stopped_ = false;
    BuildMatrix();
    if (stopped_) {
        KLOG(INFO) << "Building the COIN model stopped at the run's time limit";
        return;
    }
    KLOG(INFO) << "Finished building COIN model.....";
    objectiveValues_ = objective_->ColumnValues(allCycles_, altruisticEntries_);
    SolverValueCheck::CheckColumns(objectiveValues_.get(), numberOfColumns_, "the objective " + objective_->Name(),
                                   "coefficient");
}

void CoinKidneyModel::ReleaseSolveData() {
    // An empty matrix takes memory: where there is none (the release runs
    // while a failed solve unwinds), the matrix is kept.
    try {
        CoinPackedMatrix().swap(matrix_);
    } catch (const std::bad_alloc&) {
    }
    std::vector<double>().swap(columnUpper_);
    std::vector<double>().swap(columnLower_);
    std::vector<double>().swap(rowUpper_);
    std::vector<double>().swap(rowLower_);
    std::vector<int>().swap(integerIndices_);
    std::vector<int>().swap(participantRows_);
    objectiveValues_.reset();
}

int CoinKidneyModel::ParticipantRow(int participant) const {
    if (participant < 0 || static_cast<std::size_t>(participant) >= participantRows_.size()) {
        return -1;
    }
    return participantRows_[participant];
}

// The matrix being filled column by column: where each kind of row begins,
// what a column's rows come from, and the column-ordered arrays.
struct CoinKidneyModel::Fill {
    explicit Fill(const DonorRows& donorRows) : donorRows(donorRows) {}

    const DonorRows& donorRows;
    int participants = 0;
    int altruistics = 0;
    int cycles = 0;
    int firstDonorRow = 0;
    int firstExtraRow = 0;
    int rows = 0;
    // Per earlier criterion: its coefficient of every column.
    std::vector<const double*> extraValues;
    // A chain's altruistic donor's node -> the donor's k; -1 for any other.
    std::vector<int> altruisticOfNode;
    std::vector<int32_t> usedDonorRows;  // scratch of AddCycleColumn
    // The run's; the columns stop being added once it has passed.
    Deadline deadline;
    std::uint32_t steps = 0;
    bool stopped = false;
    std::vector<CoinBigIndex> starts;
    std::vector<int> indices;
    std::vector<double> elements;
};

void CoinKidneyModel::BuildMatrix() {
    // A donor named for several patients gives in one chosen exchange at
    // most: one row each, after the altruistic rows (none in most pools).
    const DonorRows donorRows(inputData_ ? inputData_->GetIdMapperManager() : nullptr);
    donorRowCount_ = donorRows.Count();
    Fill fill(donorRows);
    fill.participants = numberOfRows_;
    fill.altruistics = static_cast<int>(altruisticEntries_->size());
    fill.cycles = allCycles_->TotalNumberOfCycles();
    fill.firstDonorRow = fill.participants + 2 * fill.altruistics;
    fill.firstExtraRow = fill.firstDonorRow + donorRowCount_;
    const int extraRows = static_cast<int>(constraints_->size());
    fill.rows = fill.participants + extraRows + 2 * fill.altruistics + donorRowCount_;

    MapParticipantRows();
    KLOG(DEBUG) << "Setting COIN column bounds";
    columnLower_.assign(numberOfColumns_, 0.0);
    columnUpper_.assign(numberOfColumns_, 1.0);
    KLOG(DEBUG) << "Setting COIN row bounds";
    SetRowBounds(fill);
    AskCriterionValues(fill);
    MapAltruisticNodes(fill);

    KLOG(DEBUG) << "Creating COIN matrix";
    fill.deadline = GetDeadline();
    ReserveElements(fill);
    AddCycleColumns(fill);
    // A matrix of millions of elements takes a while to copy.
    if (fill.stopped || fill.deadline.Expired()) {
        stopped_ = true;
        return;
    }
    for (int k = 0; k < fill.altruistics; ++k) {
        AddUnusedAltruistColumn(fill, k);
    }
    fill.starts.push_back(static_cast<CoinBigIndex>(fill.indices.size()));
    // Copied once, straight into the model's matrix.
    matrix_.copyOf(true, fill.rows, numberOfColumns_, static_cast<CoinBigIndex>(fill.indices.size()),
                   fill.elements.data(), fill.indices.data(), fill.starts.data(), nullptr);

    KLOG(DEBUG) << "Setting COIN indicies";
    integerIndices_.resize(numberOfColumns_);
    for (int i = 0; i < numberOfColumns_; ++i) {
        integerIndices_[i] = i;
    }
    KLOG(DEBUG) << "Setting COIN limits";
    WarnOfEmptyCriterionRows();
    numberOfRows_ += extraRows + 2 * fill.altruistics + donorRowCount_;
}

// Participants are dense internal ids: a vector is the map to rows.
void CoinKidneyModel::MapParticipantRows() {
    participantRows_.clear();
    if (!allCycles_->Participants().empty()) {
        participantRows_.assign(*allCycles_->Participants().rbegin() + 1, -1);
    }
    int row = 0;
    for (int participant : allCycles_->Participants()) {
        participantRows_[participant] = row++;
    }
}

void CoinKidneyModel::SetRowBounds(const Fill& fill) {
    const auto& extra = *constraints_;
    const int extraRows = static_cast<int>(extra.size());
    const double infinite = std::numeric_limits<double>::max();
    KLOG(DEBUG) << "COIN matrix has " << fill.rows << " rows";
    rowLower_.assign(fill.rows, 0.0);
    rowUpper_.assign(fill.rows, 1.0);
    for (int k = 0; k < fill.altruistics; ++k) {
        rowLower_[fill.participants + 2 * k + 1] = 1.0;
        rowUpper_[fill.participants + 2 * k + 1] = infinite;
    }
    for (int j = 0; j < extraRows; ++j) {
        const int r = fill.firstExtraRow + j;
        SolverValueCheck::Check(extra[j]->Bound(), "the row of criterion " + extra[j]->Name(), "the bound");
        if (extra[j]->Op() == KidneyConstraint::GEQ) {
            rowLower_[r] = extra[j]->Bound();
            rowUpper_[r] = infinite;
        } else {
            rowLower_[r] = 0.0;
            rowUpper_[r] = extra[j]->Bound();
        }
    }
}

// The earlier criteria's coefficients, asked once per row for all columns,
// go into the columns as they are added: the matrix is filled in one pass.
void CoinKidneyModel::AskCriterionValues(Fill& fill) const {
    const auto& extra = *constraints_;
    const int extraRows = static_cast<int>(extra.size());
    fill.extraValues.resize(extraRows);
    for (int j = 0; j < extraRows; ++j) {
        fill.extraValues[j] = extra[j]->ColumnValues();
        SolverValueCheck::CheckColumns(fill.extraValues[j], numberOfColumns_,
                                       "the row of criterion " + extra[j]->Name(), "coefficient");
    }
}

// The altruistic rows of a chain: its altruistic donor's node is one of its
// participants.
void CoinKidneyModel::MapAltruisticNodes(Fill& fill) const {
    fill.altruisticOfNode.assign(participantRows_.size(), -1);
    int k = 0;
    for (const auto& entry : *altruisticEntries_) {
        if (entry.first >= 0 && static_cast<std::size_t>(entry.first) < fill.altruisticOfNode.size()) {
            fill.altruisticOfNode[entry.first] = k;
        }
        ++k;
    }
}

// Room for every element up front: a million columns grown by doubling
// would copy the arrays over and over.
void CoinKidneyModel::ReserveElements(Fill& fill) const {
    std::size_t room = 2 * static_cast<std::size_t>(fill.altruistics);
    for (const auto& bySize : allCycles_->CyclesBySize()) {
        for (const auto& entry : *bySize.second) {
            room += static_cast<std::size_t>(entry->Participants().Size()) + (entry->AltruisticCycle() ? 2 : 0);
        }
    }
    for (const auto& row : *constraints_) {
        room += static_cast<std::size_t>(std::max(0, row->NumNonZeros()));
    }
    fill.starts.reserve(numberOfColumns_ + 1);
    fill.indices.reserve(room);
    fill.elements.reserve(room);
}

void CoinKidneyModel::AddCycleColumns(Fill& fill) const {
    // Stops at the run's deadline, leaving the matrix unfinished.
    int column = 0;
    for (const auto& bySize : allCycles_->CyclesBySize()) {
        if (column >= fill.cycles) break;
        KLOG(DEBUG) << "Adding " << bySize.first << "-cycles to COIN matrix";
        for (const auto& entry : *bySize.second) {
            if (column >= fill.cycles) break;
            if (fill.deadline.Check(fill.steps)) {
                fill.stopped = true;
                return;
            }
            AddCycleColumn(fill, *entry, column);
            ++column;
        }
    }
    for (; column < fill.cycles; ++column) {
        // A list shorter than its count: the missing columns stay empty.
        fill.starts.push_back(static_cast<CoinBigIndex>(fill.indices.size()));
        AddCriterionElements(fill, column);
    }
    KLOG(DEBUG) << "Finished adding cycles to COIN matrix";
}

void CoinKidneyModel::AddCycleColumn(Fill& fill, const CycleEntry& entry, int column) const {
    fill.starts.push_back(static_cast<CoinBigIndex>(fill.indices.size()));
    const EntrySet& members = entry.Participants();
    for (auto it = members.Begin(); it != members.End(); it.Next()) {
        fill.indices.push_back(participantRows_[*it]);
        fill.elements.push_back(1.0);
        if (entry.AltruisticCycle() && fill.altruisticOfNode[*it] >= 0) {
            fill.indices.push_back(fill.participants + 2 * fill.altruisticOfNode[*it]);
            fill.elements.push_back(1.0);
            fill.indices.push_back(fill.participants + 2 * fill.altruisticOfNode[*it] + 1);
            fill.elements.push_back(1.0);
        }
    }
    if (!fill.donorRows.Empty()) {
        fill.usedDonorRows.clear();
        fill.donorRows.RowsOf(entry, fill.usedDonorRows);
        for (std::size_t k = 0; k < fill.usedDonorRows.size(); ++k) {
            if (k > 0 && fill.usedDonorRows[k] == fill.usedDonorRows[k - 1]) {
                fill.elements.back() += 1.0;  // a donor giving twice in one exchange
                continue;
            }
            fill.indices.push_back(fill.firstDonorRow + fill.usedDonorRows[k]);
            fill.elements.push_back(1.0);
        }
    }
    AddCriterionElements(fill, column);
}

// The column of altruistic donor k left unused: both its rows.
void CoinKidneyModel::AddUnusedAltruistColumn(Fill& fill, int k) const {
    fill.starts.push_back(static_cast<CoinBigIndex>(fill.indices.size()));
    fill.indices.push_back(fill.participants + 2 * k);
    fill.elements.push_back(1.0);
    fill.indices.push_back(fill.participants + 2 * k + 1);
    fill.elements.push_back(1.0);
    AddCriterionElements(fill, fill.cycles + k);
}

void CoinKidneyModel::AddCriterionElements(Fill& fill, int column) const {
    const int extraRows = static_cast<int>(fill.extraValues.size());
    for (int j = 0; j < extraRows; ++j) {
        const double value = fill.extraValues[j][column];
        if (value != 0.0) {
            fill.indices.push_back(fill.firstExtraRow + j);
            fill.elements.push_back(value);
        }
    }
}

// The row stays, empty, so that every later row keeps its bounds.
void CoinKidneyModel::WarnOfEmptyCriterionRows() const {
    for (const auto& row : *constraints_) {
        if (row->NumNonZeros() == 0) {
            KLOG(WARNING) << "Constraint " << row->Name() << " supplied with no non-zeros";
        }
    }
}
