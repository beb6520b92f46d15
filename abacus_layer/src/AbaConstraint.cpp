/*
 * Stores a row's master, node, sense, right-hand side and flags as given; the destructor does
 * nothing more.
 */
#include "AbaConstraint.h"

AbaConstraint::AbaConstraint(AbaMaster* master, const AbaSub* sub, AbaCSense sense, double rhs, bool dynamic,
                             bool local, bool liftable)
    : master_(master), sub_(sub), sense_(sense), rhs_(rhs), dynamic_(dynamic), local_(local), liftable_(liftable) {}

AbaConstraint::~AbaConstraint() = default;
