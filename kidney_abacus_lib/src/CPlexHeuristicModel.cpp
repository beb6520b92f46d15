#include "CPlexHeuristicModel.h"

#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "model/KidneyConstraint.h"

CPlexHeuristicModel::CPlexHeuristicModel(AbacusKidneyColGenSub* subproblem)
    : subproblem(subproblem), environment(), model(environment), variables(environment), ranges(environment) {}

CPlexHeuristicModel::~CPlexHeuristicModel() { environment.end(); }

void CPlexHeuristicModel::Build() {
    KLOG(DEBUG) << "Building CPLEX heuristic model";
    const AbacusKidneyColGenMaster& master = *subproblem->KidneyMaster();
    const int p = master.ParticipantCount();
    const int a = master.AltruisticCount();
    const int c = static_cast<int>(master.Constraints().size());
    const int d = master.Donors().Count();
    // Rows in the master's order, each altruistic row split in two.
    for (int i = 0; i < p; ++i) ranges.add(IloRange(environment, 0.0, 1.0));
    for (int k = 0; k < a; ++k) {
        ranges.add(IloRange(environment, 0.0, 1.0));
        ranges.add(IloRange(environment, 1.0, IloInfinity));
    }
    for (int j = 0; j < c; ++j) {
        const auto& row = master.Constraints()[static_cast<std::size_t>(j)];
        ranges.add(row->Op() == KidneyConstraint::GEQ ? IloRange(environment, row->Bound(), IloInfinity)
                                                      : IloRange(environment, -IloInfinity, row->Bound()));
    }
    for (int r = 0; r < d; ++r) ranges.add(IloRange(environment, 0.0, 1.0));
    IloObjective objective(environment, 0.0, master.maximize() ? IloObjective::Maximize : IloObjective::Minimize);

    std::vector<AbaConstraint*> masterRows;
    for (int i = 0; i < subproblem->nCon(); ++i) masterRows.push_back(subproblem->constraint(i));
    std::vector<int> index;
    std::vector<double> value;
    // Cycle columns first, then the altruistic donors' columns.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < subproblem->nVar(); ++i) {
            AbaVariable* var = subproblem->variable(i);
            auto* cycle = dynamic_cast<AbacusCycleVariable*>(var);
            if ((pass == 0) != (cycle != nullptr)) continue;
            IloNumColumn column = objective(var->obj());
            var->nonZeros(masterRows, index, value);
            for (std::size_t k = 0; k < index.size(); ++k) {
                const int r = index[k];
                if (r < p) {
                    column += ranges[r](value[k]);
                } else if (r < p + a) {
                    column += ranges[p + 2 * (r - p)](value[k]);
                    column += ranges[p + 2 * (r - p) + 1](value[k]);
                } else {
                    column += ranges[r + a](value[k]);
                }
            }
            IloBoolVar boolVar(column);
            if (cycle) boolVar.setObject(cycle);
            variables.add(boolVar);
            objectiveCoefficients.push_back(var->obj());
        }
    }
    KLOG(DEBUG) << "Adding CPlex constraints and objective to model";
    model.add(ranges);
    model.add(objective);
    KLOG(DEBUG) << "Finishing building CPLEX heuristic model";
}
