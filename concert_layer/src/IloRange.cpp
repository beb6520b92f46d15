/*
 * Creates rows as entries in the environment's range table, referred to by index. Each getter
 * looks its entry up through CheckRange. operator() yields a column with a single term for this
 * row.
 */
#include "IloRange.h"

#include <cmath>

#include "ConcertData.h"
#include "IloNumColumn.h"

IloRange::IloRange(const IloEnv& env, IloNum lower, IloNum upper, const char* name) : env_(env.getImpl()) {
    concert::EnvData& data = concert::CheckEnv(env_, "IloRange");
    // Only NaN is refused. Infinite bounds give one-sided rows such as [1, IloInfinity], and lower
    // above upper is accepted here.
    if (std::isnan(lower) || std::isnan(upper)) {
        throw IloException("IloRange: a bound is not a number");
    }
    id_ = static_cast<int>(data.ranges.size());
    // A null name is stored as the empty string.
    data.ranges.push_back(concert::RangeData{lower, upper, name ? name : "", false});
}

IloNum IloRange::getLB() const { return concert::CheckRange(env_, id_, "IloRange::getLB").lower; }

IloNum IloRange::getUB() const { return concert::CheckRange(env_, id_, "IloRange::getUB").upper; }

std::string IloRange::getName() const { return concert::CheckRange(env_, id_, "IloRange::getName").name; }

IloEnv IloRange::getEnv() const {
    concert::CheckEnv(env_, "IloRange::getEnv");
    return IloEnv(env_);
}

IloNumColumn IloRange::operator()(IloNum value) const {
    concert::CheckRange(env_, id_, "IloRange::operator()");
    auto column = std::make_shared<concert::ColumnData>();
    column->env = env_;
    column->terms.emplace_back(id_, value);
    return IloNumColumn(std::move(column));
}

// Only flags the entry, so the ids of other rows stay valid.
void IloRange::end() { concert::CheckRange(env_, id_, "IloRange::end").ended = true; }
