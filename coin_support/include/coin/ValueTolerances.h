#ifndef COIN_VALUE_TOLERANCES_H
#define COIN_VALUE_TOLERANCES_H

#include <algorithm>

#include "coin/Tolerance.h"

// Every tolerance with which the solving layers compare values (objective
// values, bounds, sums over a solution's columns, reduced costs, duals): the
// exact solves of the coin route, the column-generation framework, its
// nodes, pricing and the root's proof.  A criterion's values may be counts
// of a few or weights of 1e11 a transplant, so each tolerance is relative to
// the size of what it compares (Tolerance::relative(v) is
// epsilon * max(1, |v|)), and none is written down anywhere else.

// Values of an objective that is not integral are equal within this,
// relative to their size: far below any gap between two solutions' values,
// far above the round-off of summing a solution's coefficients.  A node
// whose bound lies within it of the best solution cannot beat it; a
// script's value exceeds its limit only by more.
inline constexpr Tolerance kValues(1e-9);

// What a linear programme's solver answers (a programme's value, a bound
// from its duals about to be rounded down to an integer, Cbc's bound at its
// optimum) carries the solver's errors, about 1e-7 relative for Clp between
// warm and cold solves: such values are equal within this, relative to
// their size, and never compared more finely.
inline constexpr Tolerance kSums(1e-6);

// A solution's row sums are exact sums of the scripts' coefficients, as the
// row's bound is (summed in another order): a row holds within this,
// relative to the size of its terms, far above their round-off and far
// below one unit of a weight of 1e11.
inline constexpr Tolerance kRowSums(1e-12);

// A reduced cost the pricing search sums in another order than the node's
// exact test differs from it by round-off; this much of the size of its
// terms, far above that round-off and far below any reduced cost a search
// tells apart, leaves a column that close to its threshold to the exact
// test.
inline constexpr Tolerance kOtherOrder(1e-9);

// A reduced cost above this improves: the solvers' own optimality tolerance,
// or, for columns whose terms are large (a weight's duals), what summing
// those terms may err by.  size: the largest term (a coefficient or a dual).
inline constexpr double kReducedCostFloor = 1e-7;
inline constexpr Tolerance kReducedCosts(1e-12);
inline double ReducedCostSlack(double size) { return std::max(kReducedCostFloor, kReducedCosts.relative(size)); }

// A dual of the wrong sign for its row within this, relative to the largest
// dual, is round-off.
inline constexpr Tolerance kDualSign(1e-9);

// The primal tolerance of Clp's solves of column generation's programme:
// its own default, and the strict one under which a node the default could
// not decide is solved again.
inline constexpr double kPrimalFeasibility = 1e-7;
inline constexpr double kStrictPrimalFeasibility = 1e-10;
inline constexpr double kStrictRowPrimalFeasibility = 1e-12;

// The coin route's column filter leaves a column out only when its reduced
// cost passes the gap by this much more, relative to the relaxation's
// value: the relaxation's reduced costs carry the solver's tolerances.
inline constexpr Tolerance kFilterMargin(1e-5);

// The sifted relaxation: a ray proves the relaxation infeasible over every
// column when its certificate falls below 0 by this much, relative to 1 +
// the sum of its terms' magnitudes; a column whose product with the ray is
// below 0 by more than kRayProduct lessens the infeasibility; a cut the
// relaxation's solution meets by kCutSlack more, relative to 1 + its
// right-hand side, has room to spare.
inline constexpr double kCertificate = 1e-7;
inline constexpr Tolerance kRayProduct(1e-9);
inline constexpr double kCutSlack = 1e-6;

#endif
