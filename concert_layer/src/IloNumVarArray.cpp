/*
 * Keeps a growable list of variable ids on one environment behind a shared pointer, so copies of
 * an array share one list. add checks the variable and that it lives on the array's environment,
 * then stores only its id. operator[] rebuilds a variable handle from the environment and the
 * stored id. Each method after the constructor first goes through CheckArray, which raises
 * IloException for an array never made on an environment.
 */
#include "IloNumVarArray.h"

#include "ConcertData.h"

IloNumVarArray::IloNumVarArray(const IloEnv& env) : impl_(std::make_shared<concert::IdArrayData>()) {
    concert::CheckEnv(env.getImpl(), "IloNumVarArray");
    impl_->env = env.getImpl();
}

void IloNumVarArray::add(const IloNumVar& var) {
    concert::IdArrayData& array = concert::CheckArray(impl_, "IloNumVarArray::add");
    concert::CheckVar(var.getImpl(), var.getId(), "IloNumVarArray::add");
    concert::CheckSameEnv(array.env, var.getImpl(), "IloNumVarArray::add");
    array.ids.push_back(var.getId());
}

IloNumVar IloNumVarArray::operator[](IloInt i) const {
    const concert::IdArrayData& array = concert::CheckArray(impl_, "IloNumVarArray::operator[]");
    // The negative test comes before the cast; a size of 1 accepts only index 0.
    if (i < 0 || static_cast<std::size_t>(i) >= array.ids.size()) {
        throw IloException("IloNumVarArray::operator[]: index " + std::to_string(i) + " out of range");
    }
    return IloNumVar(array.env, array.ids[static_cast<std::size_t>(i)]);
}

IloInt IloNumVarArray::getSize() const {
    return static_cast<IloInt>(concert::CheckArray(impl_, "IloNumVarArray::getSize").ids.size());
}

IloEnv IloNumVarArray::getEnv() const { return IloEnv(concert::CheckArray(impl_, "IloNumVarArray::getEnv").env); }

void IloNumVarArray::end() {
    concert::IdArrayData& array = concert::CheckArray(impl_, "IloNumVarArray::end");
    array.ended = true;
    // Swapping with an empty vector also releases the capacity, which clear would keep.
    std::vector<int>().swap(array.ids);
}
