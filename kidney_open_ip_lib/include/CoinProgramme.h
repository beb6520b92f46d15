#ifndef KIDNEY_COIN_PROGRAMME_H
#define KIDNEY_COIN_PROGRAMME_H

#include <cstdint>
#include <vector>

class CoinPackedMatrix;

// A 0/1 programme as Cbc and Clp take it: the column-ordered matrix, the
// column and row bounds and the objective.  The criterion's model over all
// enumerated columns is one; the root's programme over the columns within
// reach of its bound is another.
class CoinProgramme {
public:
    virtual ~CoinProgramme() = default;

    virtual const CoinPackedMatrix& Matrix() const = 0;
    virtual const std::vector<double>& ColumnLower() const = 0;
    virtual const std::vector<double>& ColumnUpper() const = 0;
    virtual const std::vector<double>& RowLower() const = 0;
    virtual const std::vector<double>& RowUpper() const = 0;
    virtual const double* ObjectiveValues() const = 0;
    virtual int32_t NumberOfRows() const = 0;
    virtual int32_t NumberOfColumns() const = 0;
};

#endif
