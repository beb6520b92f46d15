/*
 * Picks the largest set of candidate exchanges in which each participant and each donor row is
 * used at most once, by solving a 0/1 integer program with Cbc over Clp. Each candidate is a
 * column with objective 1. Rows 0 to rows.Count()-1 are the donor rows, and later rows are added
 * one per distinct participant, in the order they are first met. The columns are packed
 * column-wise into a CoinPackedMatrix. The root is solved under a time limit with zero-half and
 * clique cuts, then branch and bound runs. A timeout raises through the deadline and a non-optimal
 * outcome raises; otherwise the chosen columns are returned in candidate order.
 */
#include "matching/DonorRuleTwoWays.h"

#include <unordered_map>
#include <vector>

#include "CbcModel.hpp"
#include "CglClique.hpp"
#include "coin/GuardedZeroHalf.h"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

#include "coin/CoinQuiet.h"
#include "coin/CoinStatus.h"
#include "coin/CoinTimeLimit.h"
#include "coin/CoinValues.h"
#include "coin/StdoutSilencer.h"
#include "cycles/CycleEntry.h"
#include "cycles/EntrySet.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"
#include "model/DonorRows.h"

CycleList DonorRuleTwoWays::Best(const CycleList& candidates, const DonorRows& rows, Deadline deadline,
                                 const std::string& step) {
    CycleList chosen;
    // An empty candidate list returns an empty result without building a model.
    if (candidates.empty()) {
        return chosen;
    }
    // Rows: the donor rows first, then one per participant met.
    std::unordered_map<int32_t, int32_t> participantRow;
    // rowCount starts after the donor rows, so participant rows get indices rows.Count(),
    // rows.Count()+1 and so on.
    int32_t rowCount = rows.Count();
    std::vector<CoinBigIndex> starts;
    std::vector<int> indices;
    std::vector<double> elements;
    starts.reserve(candidates.size() + 1);
    std::vector<int32_t> donorRows;
    for (const auto& entry : candidates) {
        starts.push_back(static_cast<CoinBigIndex>(indices.size()));
        const EntrySet& participants = entry->Participants();
        for (auto it = participants.Begin(); it != participants.End(); it.Next()) {
            // emplace inserts only for a new participant, and found.second says whether rowCount
            // must grow; a participant shared by two candidates maps to the same row.
            const auto found = participantRow.emplace(*it, rowCount);
            if (found.second) ++rowCount;
            indices.push_back(found.first->second);
            elements.push_back(1.0);
        }
        donorRows.clear();
        rows.RowsOf(*entry, donorRows);
        for (std::size_t k = 0; k < donorRows.size(); ++k) {
            // Equal donor rows next to each other merge into one element; rows [3,3] give a single
            // element at row 3 with value 2.0, which the upper bound of 1 lets no chosen column
            // satisfy.
            if (k > 0 && donorRows[k] == donorRows[k - 1]) {
                elements.back() += 1.0;  // the donor gives twice in this one
                continue;
            }
            indices.push_back(donorRows[k]);
            elements.push_back(1.0);
        }
    }
    const int columns = static_cast<int>(candidates.size());
    starts.push_back(static_cast<CoinBigIndex>(indices.size()));
    std::vector<int> lengths(static_cast<std::size_t>(columns));
    // lengths[j] is the element count of column j, taken from consecutive starts; starts 0,4,7
    // give lengths 4 and 3.
    for (int j = 0; j < columns; ++j) lengths[j] = static_cast<int>(starts[j + 1] - starts[j]);
    const CoinPackedMatrix matrix(true, rowCount, columns, starts.back(), elements.data(), indices.data(),
                                  starts.data(), lengths.data());
    const std::vector<double> columnLower(columns, 0.0), columnUpper(columns, 1.0), objective(columns, 1.0);
    // Row bounds [0,1] let each participant and each donor row appear in at most one chosen
    // exchange.
    const std::vector<double> rowLower(rowCount, 0.0), rowUpper(rowCount, 1.0);

    OsiClpSolverInterface solver;
    CoinQuiet::Silence(solver);
    solver.loadProblem(matrix, columnLower.data(), columnUpper.data(), objective.data(), rowLower.data(),
                       rowUpper.data());
    for (int j = 0; j < columns; ++j) solver.setInteger(j);
    // Sense -1 maximises, so the solver maximises the count of chosen exchanges.
    solver.setObjSense(-1.0);

    CbcModel model(solver);
    CoinQuiet::Silence(model);
    // Odd sets of exchanges sharing patients and donors: {0,1/2}-cuts and
    // cliques close most of these at the root.
    GuardedZeroHalf zeroHalf;
    CglClique clique;
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    model.addCutGenerator(&zeroHalf, 1, "ZeroHalf");
    model.addCutGenerator(&clique, 1, "Clique");
    const CoinTimeLimit limit(deadline);
    bool rootSolved = false;
    {
        StdoutSilencer quiet;
        // Branch and bound runs only once the root has been solved inside the time limit.
        rootSolved = limit.SolveRoot(model);
        if (rootSolved) model.branchAndBound();
    }
    // A root solve that did not finish and a time-limit status both report the deadline as reached
    // in step.
    if (!rootSolved || CoinStatus::Of(model) == SolveOutcome::TimeLimit) {
        KRAISE(deadline.ReachedIn(step));
    }
    if (CoinStatus::Of(model) != SolveOutcome::Optimal || !model.bestSolution()) {
        KRAISE("No optimal set of two-way exchanges found under the donor rows");
    }
    const double* solution = model.bestSolution();
    for (int j = 0; j < columns; ++j) {
        // CoinValues::Chosen decides when a solver value counts as picking the column.
        if (CoinValues::Chosen(solution[j])) chosen.push_back(candidates[static_cast<std::size_t>(j)]);
    }
    KLOG(DEBUG) << "Two-way exchanges under the donor rows: " << chosen.size() << " of " << columns << " candidates";
    return chosen;
}
