#ifndef ABA_SUB_H
#define ABA_SUB_H

#include <unordered_map>
#include <vector>

#include "AbaBranchRule.h"
#include "AbaBuffer.h"
#include "AbaTypes.h"
#include "coin/ValueTolerances.h"

class AbaConstraint;
class AbaMaster;
class AbaVariable;

// One node of the search tree.  A problem derives from it to price columns
// (pricing, initMakeFeas), to judge solutions (feasible) and to make its sons
// (generateSon).  The accessors read the node's linear programme as last
// solved: xVal and yVal by active variable and row, the value, and, when the
// programme is infeasible, the dual ray (yVal then answers the ray too).
//
// Branching fixes one binary column to 1 or to 0 in a son's whole subtree.
// A column fixed to 0 keeps a reduced cost that may look attractive, so a
// pricer would offer it again and undo the branch: fixedToZero() lets a
// pricer refuse it, and addVars() never activates it whatever is offered.
class AbaSub {
public:
    // The root: no rows or columns of its own; the reserves are hints.
    AbaSub(AbaMaster* master, double conRes, double varRes, double nnzRes, bool relativeRes = true);
    // A son of father under rule.
    AbaSub(AbaMaster* master, AbaSub* father, const AbaBranchRule& rule);
    virtual ~AbaSub();
    AbaSub(const AbaSub&) = delete;
    AbaSub& operator=(const AbaSub&) = delete;

    AbaMaster* master() const { return master_; }
    // Null at the root.  Valid while the master's optimize() runs.
    AbaSub* father() const { return father_; }
    int level() const { return level_; }
    int id() const { return id_; }

    int nVar() const { return static_cast<int>(active_.size()); }
    int nCon() const;
    AbaVariable* variable(int i) const;
    AbaConstraint* constraint(int i) const;
    // Value of active variable i, dual of row i: a column's reduced cost is
    // c - sum_i yVal(i) a_i, and a binding <= row has yVal >= 0 when
    // maximising.  On an infeasible programme yVal is the dual ray.
    double xVal(int i) const { return x_[static_cast<std::size_t>(i)]; }
    double yVal(int i) const { return y_[static_cast<std::size_t>(i)]; }
    double lpValue() const { return lpValue_; }
    bool lpInfeasible() const { return infeasible_; }
    // After an infeasible solve: one value per row, r >= 0 on <= rows and
    // r <= 0 on >= rows; a column a with r'a < 0 reduces the infeasibility.
    const std::vector<double>& dualRay() const { return y_; }
    // Every binary active variable within integerTolerance() of 0 or 1.
    bool integerFeasible() const;
    static double integerTolerance() { return kIntegral.epsilon(); }
    // c - y'a of any column (active or not) over the current duals.
    double redCost(const AbaVariable& var) const;
    // The same for active variable i, from the column the pool holds.
    double activeRedCost(int i) const;
    // The node's bound: its father's until its own programme has converged.
    double dualBound() const { return bound_; }

    // Activates the columns of vars at this node (the framework owns them
    // from here).  A column the pool already holds is not added again; the
    // pool's copy is activated instead.  Columns already active and columns
    // fixed to 0 at this node are skipped.  Answers the number activated.
    int addVars(AbaBuffer<AbaVariable>& vars);
    // Activates pool columns that are not active here and whose reduced cost
    // improves by more than minViolation; answers how many.
    int variablePoolSeparation(int ranking = 0, double minViolation = 0.001);
    // How many columns the node offers to take at a time (a hint).
    int freeVarRoom() const;
    // Whether a column equal to var is active at this node.  An active
    // column at its upper bound may show an improving reduced cost: a pricer
    // that offers it gains nothing, as addVars() skips it.
    bool isActive(const AbaVariable& var) const;
    // Whether a column equal to var is fixed to 0 at this node.
    bool fixedToZero(const AbaVariable& var) const;
    // The variables fixed to value (0 or 1) on the path to this node.
    std::vector<const AbaVariable*> fixedVariables(double value) const;

protected:
    // Fills rules (the default: CloseHalf, with strong branching when the
    // master asks for more than one candidate; the fix-to-1 son first).
    // When no binary column lies beyond integerTolerance() of 0 and 1 (a
    // programme integral within tolerance that feasible() refused), the
    // columns off 0 and 1 by any amount are the candidates.
    // Answers 1 to fathom the node without branching, 0 otherwise.
    virtual int generateBranchRules(std::vector<AbaBranchRule>& rules);
    // The programme is infeasible: push columns that may restore feasibility
    // into newVars and answer 0, or answer 1 (the node is infeasible).
    virtual int initMakeFeas(const std::vector<int>& infeasibleRows, AbaBuffer<AbaVariable>& newVars);
    // Whether the optimal solution of the programme is a solution of the
    // problem.  Recording it is this function's part: the default takes the
    // programme's value as primal bound when better.
    virtual bool feasible();
    // Adds improving columns (addVars, variablePoolSeparation) and answers how
    // many; 0 means the programme has converged.
    virtual int pricing();
    virtual AbaSub* generateSon(const AbaBranchRule& rule) = 0;
    virtual AbaLpMethod chooseLpMethod(int nVarAdded, int nBoundChanges);

private:
    friend class AbaMaster;

    int poolIndexOf(const AbaVariable& var) const;
    bool isActive(int poolIndex) const;
    void activate(int poolIndex);
    void addPendingColumns();
    int applyBounds();
    void readSolution();
    void release();
    int strongBranching(const std::vector<int>& candidates);

    AbaMaster* master_;
    AbaSub* father_ = nullptr;
    int level_ = 1;
    int id_ = 0;
    double varRes_ = 0.0;
    bool relativeRes_ = true;
    double bound_;
    std::vector<int> active_;                // pool indices of the active columns, in order
    std::vector<char> activeFlag_;           // by pool index
    std::unordered_map<int, double> fixed_;  // pool index -> value
    std::vector<double> x_;
    std::vector<double> y_;
    double lpValue_ = 0.0;
    bool infeasible_ = false;
    std::vector<int> pending_;  // activated, not yet columns of the programme
    // redCost's column, kept between calls.
    mutable std::vector<int> scratchIndex_;
    mutable std::vector<double> scratchValue_;
};

#endif
