/*
 * Model handle: a list of row ids and one objective id into its environment's tables. Adding
 * records ids only, repeats included; the runner later takes each row once, in the order added.
 * Each add checks the model, the object and that both share one environment.
 */
#include "IloModel.h"

#include "ConcertData.h"

IloModel::IloModel(const IloEnv& env) : impl_(std::make_shared<concert::ModelData>()) {
    concert::CheckEnv(env.getImpl(), "IloModel");
    impl_->env = env.getImpl();
}

const IloRange& IloModel::add(const IloRange& range) {
    concert::ModelData& model = concert::CheckModel(impl_, "IloModel::add");
    concert::CheckRange(range.getImpl(), range.getId(), "IloModel::add");
    concert::CheckSameEnv(model.env, range.getImpl(), "IloModel::add");
    model.ranges.push_back(range.getId());
    return range;
}

// The array's ids are appended without checking each row; ended rows are left out when the problem
// is built.
const IloRangeArray& IloModel::add(const IloRangeArray& ranges) {
    concert::ModelData& model = concert::CheckModel(impl_, "IloModel::add");
    const concert::IdArrayData& array = concert::CheckArray(ranges.getImpl(), "IloModel::add");
    concert::CheckSameEnv(model.env, array.env, "IloModel::add");
    model.ranges.insert(model.ranges.end(), array.ids.begin(), array.ids.end());
    return ranges;
}

const IloObjective& IloModel::add(const IloObjective& objective) {
    concert::ModelData& model = concert::CheckModel(impl_, "IloModel::add");
    concert::CheckObjective(objective.getImpl(), objective.getId(), "IloModel::add");
    concert::CheckSameEnv(model.env, objective.getImpl(), "IloModel::add");
    // A second objective is refused only while the current one is live; adding the same objective
    // again, or one that replaces an ended one, is allowed.
    if (model.objective >= 0 && model.objective != objective.getId() &&
        !model.env->objectives[static_cast<std::size_t>(model.objective)].ended) {
        throw IloException("IloModel::add: the model already has an objective");
    }
    model.objective = objective.getId();
    return objective;
}

IloEnv IloModel::getEnv() const { return IloEnv(concert::CheckModel(impl_, "IloModel::getEnv").env); }

// Swapping with an empty vector frees the row list now; the flag makes every later check of this
// model raise.
void IloModel::end() {
    concert::ModelData& model = concert::CheckModel(impl_, "IloModel::end");
    model.ended = true;
    std::vector<int>().swap(model.ranges);
}
