#ifndef KIDNEY_ABACUS_KIDNEY_COL_GEN_SUB_H
#define KIDNEY_ABACUS_KIDNEY_COL_GEN_SUB_H

#include <memory>
#include <unordered_set>
#include <vector>

#include "AbaSub.h"
#include "cycles/ColumnKey.h"
#include "cycles/CycleList.h"
#include "pricing/PricingResult.h"

class AbacusKidneyColGenMaster;
class AbacusCycleVariable;
class PrimalHeuristicAlgorithm;

// One node of the column-generation search.  It prices cycles and chains
// through the cycle strategy (Farkas pricing when its programme is
// infeasible), records integer solutions in the master, runs the primal
// heuristic once the root has converged, and lets the framework branch.
//
// A node's programme counts as converged only after a complete search found
// no column: a search that ends incomplete without columns is followed by
// one complete (Johnson) search.
//
// At the root, when the heuristic leaves a gap, the reduced costs may close
// it without branching: with the converged duals y (right signs checked),
// every 0/1 solution x has value at most y'b plus the reduced costs of its
// columns, so a solution better than the incumbent z uses only columns whose
// reduced cost lies above z - U, U the duals' own bound.  One complete
// search lists those columns; when they are at most ProofColumnLimit, the
// integer programme over them (the coin route's exact solve) either finds a
// better solution or shows there is none, and the root is closed.  When
// many of the programme's own columns lie within reach (a far incumbent),
// the exact solve over those comes first and narrows the reach to its gap.
// Otherwise the root branches as before.
class AbacusKidneyColGenSub : public AbaSub {
public:
    explicit AbacusKidneyColGenSub(AbacusKidneyColGenMaster* master);
    AbacusKidneyColGenSub(AbacusKidneyColGenMaster* master, AbaSub* father, const AbaBranchRule& rule);

    virtual double ReducedCost(const AbaVariable& variable) const { return redCost(variable); }
    // Priced columns into buffer; answers the strategy's result.
    PricingResult GenerateColumns(AbaBuffer<AbaVariable>& buffer);
    void StoreSolution();
    std::shared_ptr<PrimalHeuristicAlgorithm> CreateHeuristic();
    bool RunHeuristic();
    // The reduced-cost proof above; true when it closed the root.
    // programmeSolved: the best solution over the programme's own columns
    // was found (and taken when better) on the way.
    bool CloseByReducedCosts(bool& programmeSolved);
    // The largest number of columns within reach the proof solves over.
    static int ProofColumnLimit();
    static void SetProofColumnLimit(int limit);

    // The columns a pricer may not bring in at this node: every active
    // cycle column (fixed to 0, or already in the programme).
    bool Refuses(const CycleEntry& entry);
    AbacusKidneyColGenMaster* KidneyMaster() const { return kidneyMaster_; }
    int PricingCount() const { return pricingCount_; }
    int LastColumns() const { return lastColumns_; }

protected:
    int generateBranchRules(std::vector<AbaBranchRule>& rules) override;
    int initMakeFeas(const std::vector<int>& infeasibleRows, AbaBuffer<AbaVariable>& newVars) override;
    bool feasible() override;
    int pricing() override;
    AbaSub* generateSon(const AbaBranchRule& rule) override;
    AbaLpMethod chooseLpMethod(int nVarAdded, int nBoundChanges) override;

private:
    // The duals' bound of every 0/1 solution (a column outside the programme
    // adding at most `outside`), and every active column's reduced cost;
    // false when a dual has the wrong sign beyond round-off.
    bool DualBound(double outside, double& bound, std::vector<double>& reduced);
    // A column of a solution better than the incumbent has a reduced cost
    // above this, under that bound.
    double ImprovingFloor(double bound) const;
    // The altruistic columns and the cycle columns whose reduced cost
    // (reduced, by active index) lies above floor or that are in `also`.
    std::vector<const AbaVariable*> ColumnsAbove(
        const std::vector<double>& reduced, double floor,
        const std::unordered_set<ColumnKey, ColumnKey::Hasher>* also = nullptr) const;
    // With an incumbent: the active columns a better solution can use (the
    // incumbent's own too); false when no bound holds (all are needed).
    bool HeuristicColumns(std::vector<const AbaVariable*>& columns);
    // How an exact solve over some columns ended: its optimum taken (when
    // better than the incumbent), no solution at all, or not solved (the
    // clock, or Cbc gave no proof).
    enum class Exact { Solved, NoSolution, NotSolved };
    // The coin route's exact solve over the columns and the incumbent's.
    Exact SolveExactly(std::vector<const AbaVariable*> columns, const char* what);
    // Too many columns within reach of the floor for the proof: the exact
    // solve over the programme's columns within reach and columns from
    // outside above the floor (`outside`, or as many as the limit allows
    // when empty) may still meet the root's bound.  True when it did.
    bool MeetBoundNearby(std::vector<const AbaVariable*> columns, double floor, const CycleList& outside);
    // Takes a solution found by an integer programme over some of the
    // columns when it meets every row and improves the primal bound.
    bool AdoptSolution(const CycleList& entries, const char* source);

    AbacusKidneyColGenMaster* kidneyMaster_;
    int pricingCount_ = 0;
    int lastColumns_ = -1;
    // The last pricing ended with a complete search that found no column:
    // no column outside the programme has a reduced cost above epsilon.
    bool pricedOut_ = false;
    std::unordered_set<ColumnKey, ColumnKey::Hasher> refused_;
    int refusedFor_ = -1;  // the active count the refused set was made for
};

#endif
