/*
 * Shares one list of row ids among copies through a shared pointer. add checks the row and that it
 * lives on the array's environment before storing its id. operator[] rebuilds a row handle from
 * that id, after CheckArray has rejected an array made without an environment.
 */
#include "IloRangeArray.h"

#include "ConcertData.h"

IloRangeArray::IloRangeArray(const IloEnv& env) : impl_(std::make_shared<concert::IdArrayData>()) {
    concert::CheckEnv(env.getImpl(), "IloRangeArray");
    impl_->env = env.getImpl();
}

void IloRangeArray::add(const IloRange& range) {
    concert::IdArrayData& array = concert::CheckArray(impl_, "IloRangeArray::add");
    concert::CheckRange(range.getImpl(), range.getId(), "IloRangeArray::add");
    concert::CheckSameEnv(array.env, range.getImpl(), "IloRangeArray::add");
    // A row from another environment would give an id that means nothing in this one.
    array.ids.push_back(range.getId());
}

IloRange IloRangeArray::operator[](IloInt i) const {
    const concert::IdArrayData& array = concert::CheckArray(impl_, "IloRangeArray::operator[]");
    // Index equal to the size, or below zero, raises IloException.
    if (i < 0 || static_cast<std::size_t>(i) >= array.ids.size()) {
        throw IloException("IloRangeArray::operator[]: index " + std::to_string(i) + " out of range");
    }
    return IloRange(array.env, array.ids[static_cast<std::size_t>(i)]);
}

IloInt IloRangeArray::getSize() const {
    return static_cast<IloInt>(concert::CheckArray(impl_, "IloRangeArray::getSize").ids.size());
}

IloEnv IloRangeArray::getEnv() const { return IloEnv(concert::CheckArray(impl_, "IloRangeArray::getEnv").env); }

void IloRangeArray::end() {
    concert::IdArrayData& array = concert::CheckArray(impl_, "IloRangeArray::end");
    array.ended = true;
    // The swap frees the id storage outright.
    std::vector<int>().swap(array.ids);
}
