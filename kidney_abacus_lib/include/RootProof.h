#ifndef KIDNEY_ROOT_PROOF_H
#define KIDNEY_ROOT_PROOF_H

#include <memory>
#include <unordered_set>
#include <vector>

#include "cycles/ColumnKey.h"
#include "cycles/CycleList.h"
#include "pricing/PricingResult.h"

class AbaVariable;
class AbacusCycleVariable;
class AbacusKidneyColGenMaster;
class AbacusKidneyColGenSub;

// Closes the converged root by its reduced costs when the heuristic leaves a
// gap, without branching.  With the converged duals y (right signs checked),
// every 0/1 solution x has value at most y'b plus the reduced costs of its
// columns, so a solution better than the incumbent z uses only columns whose
// reduced cost lies above z - U, U the duals' own bound.
//   1. When the last pricing was not a complete search, only the
//      programme's own columns are known: their exact solve may meet the
//      search's bound.
//   2. A bound from the duals that no better solution reaches proves the
//      incumbent optimal.
//   3. When many of the programme's own columns lie within reach (a far
//      incumbent), the exact solve over those comes first and narrows the
//      reach to its gap.
//   4. One complete search lists the columns within reach; when they are at
//      most ColumnLimit(), the integer programme over them (the coin route's
//      exact solve) either finds a better solution or shows there is none,
//      where Cbc's proof tells their values apart (SolverProofExact): with
//      values of 1e13 a few units apart it does not, and the root branches
//      from the best solution found.
//   5. With more columns within reach, a solution over the programme's
//      columns within reach and some from outside may still meet the root's
//      bound.
// Any other ending leaves the root to branch as before.
class RootProof {
public:
    // How the proof ended.
    struct Outcome {
        enum class Ending {
            // The root is closed: the best solution is optimal.
            Closed,
            // Not the converged root of a maximisation with an incumbent.
            NotApplicable,
            // A dual has the wrong sign beyond round-off.
            NoBound,
            // An exact solve ended without an answer (the clock, or no proof).
            NotSolved,
            // The search's time ran out while listing the columns within reach.
            TimeUp,
            // Too many columns within reach, and no solution met the bound.
            TooManyColumns,
        };
        Ending ending;
        // The best solution over the programme's own columns was found (and
        // taken when better) on the way.
        bool programmeSolved;

        bool Closed() const { return ending == Ending::Closed; }
    };

    // pricedOut: the node's last pricing ended with a complete search that
    // found no column.
    RootProof(AbacusKidneyColGenSub& node, bool pricedOut);
    ~RootProof();
    RootProof(const RootProof&) = delete;
    RootProof& operator=(const RootProof&) = delete;

    Outcome Run();

    // With an incumbent: the active columns a better solution can use (the
    // incumbent's own too); false when no bound holds (all are needed).
    bool ColumnsOfBetterSolutions(std::vector<const AbaVariable*>& columns);

    // The largest number of columns within reach the proof solves over.
    static int ColumnLimit();
    static void SetColumnLimit(int limit);

private:
    using KeySet = std::unordered_set<ColumnKey, ColumnKey::Hasher>;
    // How an exact solve over some columns ended: its optimum taken (when
    // better than the incumbent), no solution at all, its best solution
    // taken where Cbc's proof cannot tell values as close as the columns'
    // apart (SolverProofExact), or not solved (the clock, or Cbc gave no
    // proof).
    enum class Exact { Solved, NoSolution, Unproven, NotSolved };

    Outcome Ended(Outcome::Ending ending) const { return Outcome{ending, programmeSolved_}; }
    // Step 1: the programme reached the search's bound without a complete
    // search.
    Outcome SolveProgrammeOnly();
    // The duals' bound of every 0/1 solution (a column outside the programme
    // adding at most `outside`) into bound_, every active column's reduced
    // cost into reduced_; false when a dual has the wrong sign beyond
    // round-off.
    bool BoundFromDuals(double outside);
    // A column of a solution better than the incumbent has a reduced cost
    // above this, under the duals' bound.
    double ImprovingFloor() const;
    // Step 2: no solution reaches the next value under the bound.
    bool BoundMet() const;
    // The altruistic columns and the cycle columns whose reduced cost lies
    // above floor_ or that are in `also`.
    std::vector<const AbaVariable*> ColumnsAbove(const KeySet* also = nullptr) const;
    // Step 3: the exact solve over the programme's columns within reach,
    // then the reach narrowed to its gap; false when it was not solved.
    bool NarrowReach(std::vector<const AbaVariable*>& columns);
    // Step 4: a complete search for at most `room` columns above the floor.
    PricingResult PriceWithinReach(int room);
    // Step 4: the exact solve over every column within reach.
    Outcome SolveWithinReach(std::vector<const AbaVariable*> columns, const CycleList& priced);
    // Step 5: the exact solve over the programme's columns within reach and
    // columns from outside above the floor (`outside`, or as many as the
    // limit allows when empty).
    Outcome MeetBoundNearby(std::vector<const AbaVariable*> columns, const CycleList& outside);
    // The coin route's exact solve over the columns and the incumbent's;
    // Unproven (never Solved or NoSolution) where the grain of their values
    // is finer than what Cbc's proof tells apart at the solution's value.
    Exact SolveExactly(std::vector<const AbaVariable*> columns, const char* what);
    // Columns made for entries from outside the programme, appended to
    // `columns`; `made` keeps them alive.
    void AddColumns(const CycleList& entries, std::vector<std::unique_ptr<AbacusCycleVariable>>& made,
                    std::vector<const AbaVariable*>& columns) const;

    AbacusKidneyColGenSub& node_;
    AbacusKidneyColGenMaster& master_;
    const bool pricedOut_;
    bool programmeSolved_ = false;
    double bound_ = 0.0;
    double floor_ = 0.0;
    std::vector<double> reduced_;  // by active index
};

#endif
