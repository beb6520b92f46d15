#ifndef COIN_VALUE_TOLERANCES_H
#define COIN_VALUE_TOLERANCES_H

#include <algorithm>
#include <limits>

#include "coin/Tolerance.h"

// Every tolerance with which the solving layers compare values (objective
// values, bounds, row sums, reduced costs, duals, rays, a column's value
// against 0 or 1, cuts), named by what it compares, and the solvers'
// settings that decide how far their own answers may err: the coin and
// cplex back-ends, the Concert-style and ABACUS-style layers, the
// column-generation framework, its nodes, pricing, the root's proof and the
// cut generators.  None is written down anywhere else.
//
// A criterion's values may be counts of a few or weights of 1e13 a
// transplant, so most tolerances are relative to the size of what they
// compare: Tolerance::relative(v) is epsilon * max(1, |v|), with v the size
// named beside it (a value, a bound, the sum of a row's terms' magnitudes).
// The others say beside them what they are measured in: a column's value,
// which lies in [0, 1] (kIntegral, kBetweenBounds, kGomoryFractional); an
// entry of a row of the basis inverse or a cut made from it, about 1
// whatever the criterion's values (kCutViolation, kZeroMultiplier,
// kBasicCoefficient, kCutCoefficient, kCutRoundingPerRow); the reduced-cost
// floor (kReducedCostFloor); the round-off of a row's sum (RowSumSlack), in
// units in the last place of its terms; and the solvers' own settings
// (Clp's primal tolerances, the framework's eps).

// --- Objective values and bounds ---

// The solvers' proofs about an objective that is not integral (a linear
// programme's value, the optimum Cbc reports) tell two values apart only
// beyond this, relative to their size: far above the round-off of summing
// a solution's coefficients.  A script's value exceeds its limit only by
// more.
inline constexpr Tolerance kValues(1e-9);

// A solution's value is the sum of its columns' coefficients, summed in
// the order its columns come: two sums of the same terms differ by their
// round-off, far below this, relative to their size (a tenth of a unit of a
// weight of 1e13, 50 units in the last place).
inline constexpr Tolerance kValueRoundOff(1e-14);

// Two solutions' values differ by 0 or by a whole multiple of the grain of
// the objective's coefficients (ValueGrain), which kValues need not stay
// below: weights of 1e13 a solution whose exchanges differ by age terms of a
// few units lie 1e-13 apart.  A bound within ValueSlack of the best
// solution's value cannot beat it: kValues, or less than half the grain
// where that is finer, but never less than kValueRoundOff (coefficients of
// no grain, 0, such as weights with an age factor of a third, are told
// apart no more finely than that).  A solver's proof that no solution beats
// a value is exact only where the grain leaves no value within kValues of
// it (SolverProofExact); elsewhere it is a good solution, no proof.
inline double ValueSlack(double value, double grain) {
    return std::max(std::min(kValues.relative(value), grain / 2.0), kValueRoundOff.relative(value));
}
inline bool SolverProofExact(double value, double grain) { return kValues.relative(value) < grain / 2.0; }

// What a linear programme's solver answers (a programme's value, a bound
// from its duals about to be rounded down to an integer, Cbc's bound at its
// optimum) carries the solver's errors, about 1e-7 relative for Clp between
// warm and cold solves: such values are equal within this, relative to
// their size, and never compared more finely.
inline constexpr Tolerance kSums(1e-6);

// The coin route's column filter leaves a column out only when its reduced
// cost passes the gap by this much more, relative to the relaxation's
// value: the relaxation's reduced costs carry the solver's tolerances.
inline constexpr Tolerance kFilterMargin(1e-5);

// A criterion answers -1 for "no primal bound known": a bound within this
// of -1, relative to its size, is that answer.
inline constexpr Tolerance kNoBoundAnswer(1e-4);

// --- Row sums ---

// A solution's sum over a row of an earlier criterion and the row's bound
// are sums of the same coefficients: the bound is that criterion's value,
// which its script summed over its own solution.  A sum of n terms in
// doubles errs by at most (n - 1) * epsilon / 2 times the sum of their
// magnitudes (epsilon the doubles' machine epsilon), so a row holds only
// within (terms + 1) * epsilon * size, size being the magnitudes of the
// solution's terms and the bound: room for the round-off of both sums,
// where the bound's has up to about twice as many terms.  Not a share of
// the row: at 3e13 the slack of ten terms is 0.15, and a solution 61 short
// of the bound breaks the row.  Every judgement of a solution against the
// rows (RowSum) uses it.
inline double RowSumSlack(int terms, double size) {
    return (terms + 1) * std::numeric_limits<double>::epsilon() * size;
}

// The exact search under a fine row of an earlier criterion
// (ExactRowSearch) widens that row by this, relative to its bound, in the
// relaxation it starts from: far above the errors with which Clp judges
// such a row (seen up to 5e-7 of it), so that the relaxation is not called
// infeasible; the solutions it lets in are judged by RowSumSlack.
inline constexpr Tolerance kWidenedRow(1e-5);

// --- Reduced costs ---

// A reduced cost the pricing search sums in another order than the node's
// exact test differs from it by round-off; this much of 1 + the size of its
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

// --- Duals and rays ---

// A dual of the wrong sign for its row within this, relative to the largest
// dual, is round-off.
inline constexpr Tolerance kDualSign(1e-9);

// The sifted relaxation: a ray proves the relaxation infeasible over every
// column when its certificate falls below 0 by this much, relative to 1 +
// the sum of its terms' magnitudes; a column whose product with the ray is
// below 0 by more than kRayProduct lessens the infeasibility.
inline constexpr Tolerance kCertificate(1e-7);
inline constexpr Tolerance kRayProduct(1e-9);

// --- A column's value against 0 or 1 ---

// A column of an integer programme is integral within this of 0 or 1: the
// framework's nodes and the cplex back-end's reading of a column at 1.
inline constexpr Tolerance kIntegral(1e-6);

// Cbc's zero-half cuts: an integer column counts as strictly between its
// bounds when it lies beyond this from both.
inline constexpr Tolerance kBetweenBounds(1e-9);

// --- Cuts ---

// A cut the sifted relaxation's solution meets by this much more, relative
// to 1 + its right-hand side, has room to spare.
inline constexpr Tolerance kCutSlack(1e-6);

// The sifted relaxation's Gomory cuts:
// - they are read off rows whose basic column lies kGomoryFractional from 0
//   and 1 at least (an absolute share of a column's range: a column's value
//   lies in [0, 1]), and kept when their right-hand side's fraction is as
//   far from an integer;
// - a cut is kept only when the relaxation's solution misses it by
//   kCutViolation;
// - a basis multiplier within kZeroMultiplier of 0 is 0;
// - a row's basic column has coefficient 1 within kBasicCoefficient;
// - a cut coefficient within kCutCoefficient of 0 is dropped;
//   these four are absolute: they compare entries of one row of the basis
//   inverse and the cut made from it, whose size is about 1 whatever the
//   criterion's values (only the rows of earlier criteria carry those, and
//   their cuts are dropped as unsafe beyond a coefficient of 1e5);
// - a cut's right-hand side gives way by kCutRounding, relative to 1 + its
//   size, and by kCutRoundingPerRow per row times its largest coefficient:
//   the rounding in the coefficients, which grows with the rows summed (a
//   solution has at most as many columns above 0 as there are rows), not
//   with the right-hand side.
inline constexpr double kGomoryFractional = 0.02;
inline constexpr double kCutViolation = 1e-3;
inline constexpr Tolerance kZeroMultiplier(1e-11);
inline constexpr Tolerance kBasicCoefficient(1e-6);
inline constexpr Tolerance kCutCoefficient(1e-12);
inline constexpr Tolerance kCutRounding(1e-7);
inline constexpr double kCutRoundingPerRow = 1e-9;

// --- Solver settings ---

// Clp's primal tolerance (absolute, on the rows as Clp has scaled them): its
// own default, with which every programme is solved first, and the strict
// one under which a node of column generation that the default could not
// decide, or a solution of the Cbc settings that breaks a row
// (RowCheckedSolve, on rows scaled to a largest coefficient of 1 to 2), is
// sought again.  Clp's primal simplex keeps no tighter one: asked for
// 1e-12, its steepest-edge pricing now and then fails a check of its own,
// which Debian's build keeps as an assertion that ends the process.
inline constexpr double kPrimalFeasibility = 1e-7;
inline constexpr double kStrictPrimalFeasibility = 1e-10;

// The ABACUS-style framework's own parameters, which its interface keeps:
// eps (the framework compares nothing with it) and machine eps, which is
// the reduced-cost floor above.
inline constexpr double kAbacusEps = 1e-4;
inline constexpr double kAbacusMachineEps = kReducedCostFloor;

#endif
