#include "CoinKidneyModel.h"

#include <algorithm>
#include <limits>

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
    if (!cycleStrategy) {
        throw KidneyException("CycleStrategy must be set before calling CoinKidneyModel");
    }
    allCycles_ = cycleStrategy->GetAllCycles();
    if (!allCycles_) {
        throw KidneyException("Cycle strategy must supply all the cycles for the CoinKidneyModel");
    }
    if (!objective) {
        throw KidneyException("IPObjective must be set before calling CoinKidneyModel");
    }
    numberOfRows = allCycles_->NumberOfParticipants();
    numberOfColumns = static_cast<int32_t>(altruisticEntries->size()) + allCycles_->TotalNumberOfCycles();
    KLOG(INFO) << "Starting to build COIN model.....";
    BuildMatrix();
    KLOG(INFO) << "Finished building COIN model.....";
    objectiveValues_ = objective->ColumnValues(allCycles_, altruisticEntries);
    SolverValueCheck::CheckColumns(objectiveValues_.get(), numberOfColumns, "the objective " + objective->Name(),
                                   "coefficient");
}

int CoinKidneyModel::ParticipantRow(int participant) const {
    if (participant < 0 || static_cast<std::size_t>(participant) >= participantRows_.size()) {
        return -1;
    }
    return participantRows_[participant];
}

void CoinKidneyModel::BuildMatrix() {
    const int participants = numberOfRows;
    const int altruistics = static_cast<int>(altruisticEntries->size());
    const int cycles = allCycles_->TotalNumberOfCycles();
    const auto& extra = *constraints;
    const int extraRows = static_cast<int>(extra.size());
    // A donor named for several patients gives in one chosen exchange at
    // most: one row each, after the altruistic rows (none in most pools).
    const DonorRows donorRows(inputData ? inputData->GetIdMapperManager() : nullptr);
    donorRowCount_ = donorRows.Count();
    const int firstDonorRow = participants + 2 * altruistics;
    const int firstExtraRow = firstDonorRow + donorRowCount_;

    // Participants are dense internal ids: a vector is the map to rows.
    participantRows_.clear();
    if (!allCycles_->Participants().empty()) {
        participantRows_.assign(*allCycles_->Participants().rbegin() + 1, -1);
    }
    int row = 0;
    for (int participant : allCycles_->Participants()) {
        participantRows_[participant] = row++;
    }

    KLOG(DEBUG) << "Setting COIN column bounds";
    columnLower_.assign(numberOfColumns, 0.0);
    columnUpper_.assign(numberOfColumns, 1.0);

    KLOG(DEBUG) << "Setting COIN row bounds";
    const int rows = participants + extraRows + 2 * altruistics + donorRowCount_;
    const double infinite = std::numeric_limits<double>::max();
    KLOG(DEBUG) << "COIN matrix has " << rows << " rows";
    rowLower_.assign(rows, 0.0);
    rowUpper_.assign(rows, 1.0);
    for (int k = 0; k < altruistics; ++k) {
        rowLower_[participants + 2 * k + 1] = 1.0;
        rowUpper_[participants + 2 * k + 1] = infinite;
    }
    for (int j = 0; j < extraRows; ++j) {
        const int r = firstExtraRow + j;
        SolverValueCheck::Check(extra[j]->Bound(), "the row of criterion " + extra[j]->Name(), "the bound");
        if (extra[j]->Op() == KidneyConstraint::GEQ) {
            rowLower_[r] = extra[j]->Bound();
            rowUpper_[r] = infinite;
        } else {
            rowLower_[r] = 0.0;
            rowUpper_[r] = extra[j]->Bound();
        }
    }

    // The earlier criteria's coefficients, asked once per row for all
    // columns, go into the columns below: the matrix is filled in one pass.
    std::vector<const double*> extraValues(extraRows);
    for (int j = 0; j < extraRows; ++j) {
        extraValues[j] = extra[j]->ColumnValues();
        SolverValueCheck::CheckColumns(extraValues[j], numberOfColumns, "the row of criterion " + extra[j]->Name(),
                                       "coefficient");
    }

    // The altruistic rows of a chain: its altruistic donor's node is one of
    // its participants.
    std::vector<int> altruisticOfNode(participantRows_.size(), -1);
    {
        int k = 0;
        for (const auto& entry : *altruisticEntries) {
            if (entry.first >= 0 && static_cast<std::size_t>(entry.first) < altruisticOfNode.size()) {
                altruisticOfNode[entry.first] = k;
            }
            ++k;
        }
    }

    KLOG(DEBUG) << "Creating COIN matrix";
    // Room for every element up front: a million columns grown by doubling
    // would copy the arrays over and over.
    std::size_t room = 2 * static_cast<std::size_t>(altruistics);
    for (const auto& bySize : allCycles_->CyclesBySize()) {
        for (const auto& entry : *bySize.second) {
            room += static_cast<std::size_t>(entry->Participants().Size()) + (entry->AltruisticCycle() ? 2 : 0);
        }
    }
    for (int j = 0; j < extraRows; ++j) {
        room += static_cast<std::size_t>(std::max(0, extra[j]->NumNonZeros()));
    }
    std::vector<CoinBigIndex> starts;
    std::vector<int> indices;
    std::vector<double> elements;
    starts.reserve(numberOfColumns + 1);
    indices.reserve(room);
    elements.reserve(room);
    const auto addExtra = [&](int column) {
        for (int j = 0; j < extraRows; ++j) {
            const double value = extraValues[j][column];
            if (value != 0.0) {
                indices.push_back(firstExtraRow + j);
                elements.push_back(value);
            }
        }
    };
    std::vector<int32_t> usedDonorRows;
    int column = 0;
    for (const auto& bySize : allCycles_->CyclesBySize()) {
        if (column >= cycles) break;
        KLOG(DEBUG) << "Adding " << bySize.first << "-cycles to COIN matrix";
        for (const auto& entry : *bySize.second) {
            if (column >= cycles) break;
            starts.push_back(static_cast<CoinBigIndex>(indices.size()));
            const EntrySet& members = entry->Participants();
            for (auto it = members.Begin(); it != members.End(); it.Next()) {
                indices.push_back(participantRows_[*it]);
                elements.push_back(1.0);
                if (entry->AltruisticCycle() && altruisticOfNode[*it] >= 0) {
                    indices.push_back(participants + 2 * altruisticOfNode[*it]);
                    elements.push_back(1.0);
                    indices.push_back(participants + 2 * altruisticOfNode[*it] + 1);
                    elements.push_back(1.0);
                }
            }
            if (!donorRows.Empty()) {
                usedDonorRows.clear();
                donorRows.RowsOf(*entry, usedDonorRows);
                for (std::size_t k = 0; k < usedDonorRows.size(); ++k) {
                    if (k > 0 && usedDonorRows[k] == usedDonorRows[k - 1]) {
                        elements.back() += 1.0;   // a donor giving twice in one exchange
                        continue;
                    }
                    indices.push_back(firstDonorRow + usedDonorRows[k]);
                    elements.push_back(1.0);
                }
            }
            addExtra(column);
            ++column;
        }
    }
    for (; column < cycles; ++column) {
        // A list shorter than its count: the missing columns stay empty.
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
        addExtra(column);
    }
    KLOG(DEBUG) << "Finished adding cycles to COIN matrix";
    for (int k = 0; k < altruistics; ++k) {
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
        indices.push_back(participants + 2 * k);
        elements.push_back(1.0);
        indices.push_back(participants + 2 * k + 1);
        elements.push_back(1.0);
        addExtra(cycles + k);
    }
    starts.push_back(static_cast<CoinBigIndex>(indices.size()));
    // Copied once, straight into the model's matrix.
    matrix_.copyOf(true, rows, numberOfColumns, static_cast<CoinBigIndex>(indices.size()), elements.data(),
                   indices.data(), starts.data(), nullptr);

    KLOG(DEBUG) << "Setting COIN indicies";
    integerIndices_.resize(numberOfColumns);
    for (int i = 0; i < numberOfColumns; ++i) {
        integerIndices_[i] = i;
    }
    KLOG(DEBUG) << "Setting COIN limits";
    for (int j = 0; j < extraRows; ++j) {
        if (extra[j]->NumNonZeros() == 0) {
            // The row stays, empty, so that every later row keeps its bounds.
            KLOG(WARNING) << "Constraint " << extra[j]->Name() << " supplied with no non-zeros";
        }
    }
    numberOfRows += extraRows + 2 * altruistics + donorRowCount_;
}
