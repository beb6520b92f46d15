#ifndef KIDNEY_GOMORY_CUT_BUILDER_H
#define KIDNEY_GOMORY_CUT_BUILDER_H

#include <cstddef>
#include <vector>

#include "SiftedRelaxation.h"

// Gomory mixed-integer cuts read off the optimal basis of a relaxation's
// working LP and extended to every column of the programme.  For any
// multipliers u and any x, sum_j (u.A_j) x_j = sum_i u_i r_i with r = A x.
// Each row activity is written from the bound it is nearer to,
// r_i = L_i + s_i or U_i - s_i with s_i >= 0, and each column at its upper
// bound as x_j = U_j - xbar_j: an equation over non-negative variables,
// integral ones where the row's slack or the column is, from which the
// Gomory mixed-integer cut follows.  It holds whatever u is; the basis (a
// row of its inverse for u) only makes it cut the relaxation's solution off.
//
// The builder reads the working LP when made; the relaxation must have
// solved and stay unchanged while the builder lives.
class SiftedRelaxation::GomoryCutBuilder {
public:
    explicit GomoryCutBuilder(SiftedRelaxation& relaxation);
    GomoryCutBuilder(const GomoryCutBuilder&) = delete;
    GomoryCutBuilder& operator=(const GomoryCutBuilder&) = delete;

    // The cuts off the `most` most fractional rows of the basis, in that
    // order, leaving out those that are unsafe or miss the solution.
    std::vector<Cut> Cuts(int most);

private:
    // How reading a cut off one row of the basis ended.
    enum class Outcome {
        Cut,
        // The row's basic column has a coefficient other than 1 in u.A: the
        // basis inverse is off.
        BasicCoefficientOff,
        // The right-hand side of the equation is integral, or nearly.
        RightHandSideIntegral,
        // No coefficient is left.
        Empty,
        // A coefficient is too large to be safe.
        Unsafe,
        // The relaxation's solution meets the cut, or misses it by too little.
        NotViolated,
    };

    // Marks, once per relaxation, the rows whose slack is integral.
    void MarkIntegralRows();
    // The working LP's solution over every column and its row activities.
    void ReadSolution();
    // The rows of the basis inverse of the `most` most fractional basis
    // rows, with their basic columns.
    void ReadFractionalRows(int most);
    // Reads the cut off the basis row `row` into `cut`.
    Outcome CutOff(std::size_t row, Cut& cut);
    // Drops multipliers of about 0 and of free rows, and writes each row
    // from the bound its activity is nearer to.
    void WriteRowsFromNearerBounds(std::vector<double>& u);
    // The equation's right-hand side: sum of u_i times the bound each row
    // is written from, less the upper bounds of the complemented columns.
    double RightHandSide(const std::vector<double>& u) const;
    // Starts the cut's right-hand side at 1 and adds the rows' slacks: their
    // coefficients, in row space, go to the multipliers w.
    void AddSlackTerms(const std::vector<double>& u, double f0);
    // The coefficient of every column that may be above 0, its slack terms
    // w.A included; coefficients of about 0 are dropped.
    void AddColumnTerms(double f0, Cut& cut);
    // The right-hand side gives way to the rounding in the coefficients.
    void AllowForRounding();

    SiftedRelaxation& relaxation_;
    const int columns_;
    const int rows_;
    const int rowsAndCuts_;
    const int lpColumns_;
    // The working LP's solution by model column (0 off the working set),
    // and its row activities (rows, then cuts).
    std::vector<double> value_;
    std::vector<double> activity_;
    // Columns above half their upper bound: written from their upper bound.
    std::vector<char> complemented_;
    // Per fractional basis row: its row of the basis inverse, and its basic
    // model column (-1 for a row's slack).
    std::vector<std::vector<double>> multipliers_;
    std::vector<int> basicColumn_;
    // The cut being read off one row: rows written from their upper bound,
    // u.A, the slacks' multipliers w and w.A, the right-hand side, the
    // largest coefficient and the solution's left-hand side.
    std::vector<char> atUpper_;
    std::vector<double> a_;
    std::vector<double> w_;
    std::vector<double> wa_;
    double gamma_ = 0.0;
    double largest_ = 0.0;
    double lhs_ = 0.0;
};

#endif
