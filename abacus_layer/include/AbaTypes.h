#ifndef ABA_TYPES_H
#define ABA_TYPES_H

// Small enumerations shared by the classes of the branch-and-price framework.

// Direction of the objective.
enum class AbaOptSense {
    Min,  // minimise
    Max   // maximise
};

// Sense of a row: a'x <= rhs, a'x = rhs or a'x >= rhs.
enum class AbaCSense { Less, Equal, Greater };

// Kind of a variable; branching takes only Binary ones.
enum class AbaVarType { Continuous, Integer, Binary };

// Simplex method of the next solve of a node's linear programme.
enum class AbaLpMethod { Primal, Dual };

#endif
