/*
 * Builds a Concert 0-1 model over the node's columns, with the master's row layout and each
 * altruistic row split into an at-most-one range and an at-least-one range. Cycle columns the
 * master does not admit are left out; altruistic columns follow all cycle columns. Every Concert
 * object lives in environment_, which the destructor ends, so any IloCplex built on Model() must
 * be finished before this model is destroyed.
 */
#include "CPlexHeuristicModel.h"

#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "model/KidneyConstraint.h"

CPlexHeuristicModel::CPlexHeuristicModel(AbacusKidneyColGenSub* subproblem)
    : subproblem_(subproblem), environment_(), model_(environment_), variables_(environment_), ranges_(environment_) {}

// Ending the environment releases every Concert object created in it, including model_, variables_
// and ranges_.
CPlexHeuristicModel::~CPlexHeuristicModel() { environment_.end(); }

void CPlexHeuristicModel::Build() {
    KLOG(DEBUG) << "Building CPLEX heuristic model";
    const AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    const int p = master.ParticipantCount();
    const int a = master.AltruisticCount();
    const int c = static_cast<int>(master.Constraints().size());
    const int d = master.Donors().Count();
    // Rows in the master's order, each altruistic row split in two.
    for (int i = 0; i < p; ++i) ranges_.add(IloRange(environment_, 0.0, 1.0));
    // Altruistic donor k takes ranges p+2k ([0,1]) and p+2k+1 ([1,infinite)), so exactly one of
    // its columns is chosen.
    for (int k = 0; k < a; ++k) {
        ranges_.add(IloRange(environment_, 0.0, 1.0));
        ranges_.add(IloRange(environment_, 1.0, IloInfinity));
    }
    for (int j = 0; j < c; ++j) {
        const auto& row = master.Constraints()[static_cast<std::size_t>(j)];
        ranges_.add(row->Op() == KidneyConstraint::GEQ ? IloRange(environment_, row->Bound(), IloInfinity)
                                                       : IloRange(environment_, -IloInfinity, row->Bound()));
    }
    for (int r = 0; r < d; ++r) ranges_.add(IloRange(environment_, 0.0, 1.0));
    // The objective starts empty; each column adds its own coefficient when it is created.
    IloObjective objective(environment_, 0.0, master.maximize() ? IloObjective::Maximize : IloObjective::Minimize);

    std::vector<AbaConstraint*> masterRows;
    for (int i = 0; i < subproblem_->nCon(); ++i) masterRows.push_back(subproblem_->constraint(i));
    std::vector<int> index;
    std::vector<double> value;
    // Cycle columns first, then the altruistic donors' columns.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < subproblem_->nVar(); ++i) {
            AbaVariable* var = subproblem_->variable(i);
            auto* cycle = dynamic_cast<AbacusCycleVariable*>(var);
            // Pass 0 keeps only cycle columns and pass 1 only the others, so variable indices do
            // not follow the node's order.
            if ((pass == 0) != (cycle != nullptr)) continue;
            // Unadmitted cycles get no variable at all, so objectiveCoefficients_ skips them too.
            if (cycle && !master.Admits(*cycle->Cycle())) continue;
            IloNumColumn column = objective(var->obj());
            var->nonZeros(masterRows, index, value);
            for (std::size_t k = 0; k < index.size(); ++k) {
                const int r = index[k];
                if (r < p) {
                    column += ranges_[r](value[k]);
                } else if (r < p + a) {
                    // Master row r of altruistic donor r-p feeds both of its split ranges; e.g.
                    // with p=3, row 4 feeds ranges 5 and 6.
                    column += ranges_[p + 2 * (r - p)](value[k]);
                    column += ranges_[p + 2 * (r - p) + 1](value[k]);
                } else {
                    // Rows after the altruistic ones shift by a, because each altruistic row
                    // became two.
                    column += ranges_[r + a](value[k]);
                }
            }
            IloBoolVar boolVar(column);
            // The algorithm reads this object back to tell cycle columns from altruistic ones.
            if (cycle) boolVar.setObject(cycle);
            variables_.add(boolVar);
            objectiveCoefficients_.push_back(var->obj());
        }
    }
    KLOG(DEBUG) << "Adding CPlex constraints and objective to model";
    model_.add(ranges_);
    model_.add(objective);
    KLOG(DEBUG) << "Finishing building CPLEX heuristic model";
}
