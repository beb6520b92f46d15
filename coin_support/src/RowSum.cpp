/*
 * Accumulates a row's sum together with the absolute size and count of its nonzero terms. Each
 * finite bound is then tested with a slack that RowSumSlack derives from these and the bound's
 * size.
 */
#include "coin/RowSum.h"

#include <cmath>

#include "CoinFinite.hpp"
#include "coin/ValueTolerances.h"

void RowSum::Add(double term) {
    if (term == 0.0) return;
    sum_ += term;
    size_ += std::fabs(term);
    ++terms_;
}

double RowSum::RoundOff(double bound) const { return RowSumSlack(terms_, size_ + std::fabs(bound)); }

bool RowSum::Meets(double lower, double upper) const {
    if (lower > -COIN_DBL_MAX && sum_ < lower - RoundOff(lower)) return false;
    if (upper < COIN_DBL_MAX && sum_ > upper + RoundOff(upper)) return false;
    return true;
}
