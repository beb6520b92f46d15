#ifndef CONCERT_TYPES_H
#define CONCERT_TYPES_H

#include <limits>

// Number types and the infinite bound of the modelling layer.
using IloNum = double;
using IloInt = long;

// The bound of a row or variable without a limit on that side (use
// -IloInfinity below).  The solver treats every bound at or beyond 1e20 in
// absolute value as infinite.
constexpr IloNum IloInfinity = std::numeric_limits<double>::max();

// The layer's internal data; callers never see inside it.
namespace concert {
class EnvData;
struct ColumnData;
struct IdArrayData;
struct ModelData;
struct CplexData;
}  // namespace concert

#endif
