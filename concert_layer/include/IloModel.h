#ifndef ILO_MODEL_H
#define ILO_MODEL_H

#include <memory>

#include "IloEnv.h"
#include "IloObjective.h"
#include "IloRange.h"
#include "IloRangeArray.h"

// The problem handed to IloCplex: rows, in the order they were added (a row
// added twice counts once), and at most one objective.  Variables are not
// added: a solve takes every variable whose column touches the model's
// objective or one of its rows.  A handle: copies refer to the same model.
class IloModel {
public:
    IloModel() = default;
    explicit IloModel(const IloEnv& env);

    const IloRange& add(const IloRange& range);
    // Adds the rows the list holds now; rows added to the list later are not.
    const IloRangeArray& add(const IloRangeArray& ranges);
    // A second, different objective raises IloException.
    const IloObjective& add(const IloObjective& objective);

    IloEnv getEnv() const;
    void end();

    // Internal: the model's data.
    const std::shared_ptr<concert::ModelData>& getImpl() const { return impl_; }

private:
    std::shared_ptr<concert::ModelData> impl_;
};

#endif
