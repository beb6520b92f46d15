#ifndef COIN_ROW_SUM_H
#define COIN_ROW_SUM_H

// A row's sum over a solution, and whether it meets the row's bounds.  An
// earlier criterion's row has as its bound that criterion's value, the sum
// its script made of its own solution's coefficients; the solution's sum is
// made of the same coefficients.  So the row holds only where the two sums
// agree within what rounding can have moved them (RowSumSlack in
// coin/ValueTolerances.h): at a weight of 3e13 a solution 61 short of the
// bound breaks the row, however small a share of it that is.
class RowSum {
public:
    // Adds one term (a coefficient times the column's value).
    void Add(double term);
    double Value() const { return sum_; }
    // Whether the sum lies within [lower, upper] (either infinite or the
    // solvers' infinity for none) within the round-off of the sum and the
    // bound it is held to.
    bool Meets(double lower, double upper) const;

private:
    // The most by which rounding can have moved this sum and a bound summed
    // of the same kind of terms.
    double RoundOff(double bound) const;

    double sum_ = 0.0;
    double size_ = 0.0;  // the sum of the terms' magnitudes
    int terms_ = 0;      // the non-zero terms
};

#endif
