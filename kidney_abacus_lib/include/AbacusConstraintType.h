#ifndef KIDNEY_ABACUS_CONSTRAINT_TYPE_H
#define KIDNEY_ABACUS_CONSTRAINT_TYPE_H

// The kinds of row of column generation and of the Cbc primal heuristic.
// The numbers are fixed: never renumber.
enum class AbacusConstraintType : int {
    PATIENT = 0,     // a patient takes part in one chosen exchange at most
    ALTRUISTIC = 1,  // an altruistic donor starts one chain or stays unused
    DYNAMIC = 2,     // the row an earlier criterion left
    DONOR = 3        // a donor named for several patients gives once at most
};

#endif
