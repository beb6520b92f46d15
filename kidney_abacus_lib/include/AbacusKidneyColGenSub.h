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
// it without branching (RootProof); otherwise the root branches.
class AbacusKidneyColGenSub : public AbaSub {
public:
    explicit AbacusKidneyColGenSub(AbacusKidneyColGenMaster* master);
    AbacusKidneyColGenSub(AbacusKidneyColGenMaster* master, AbaSub* father, const AbaBranchRule& rule);

    virtual double ReducedCost(const AbaVariable& variable) const { return redCost(variable); }
    // Above this a reduced cost (or a Farkas value) counts: the master's
    // machine eps, or, where the duals are large (a weight's), what summing
    // a column's terms may err by.  A column a complete search passed over
    // has a reduced cost of at most this.
    double PricingEpsilon() const;
    // Priced columns into buffer; answers the strategy's result.
    PricingResult GenerateColumns(AbaBuffer<AbaVariable>& buffer);
    // The programme's integral solution, rounded, as the master's solution
    // when better; false when the rounded solution breaks a row.
    bool StoreSolution();
    // The solution of that value, with that many unused altruistic donors,
    // becomes the master's when it is better than its primal bound.
    void TakeWhenBetter(const CycleList& entries, double value, int unused);
    std::shared_ptr<PrimalHeuristicAlgorithm> CreateHeuristic();
    bool RunHeuristic();
    // Takes a solution found by an integer programme over some of the
    // columns when it meets every row and improves the primal bound.
    bool AdoptSolution(const CycleList& entries, const char* source);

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
