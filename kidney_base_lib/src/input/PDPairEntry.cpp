/*
 * Compares two entries field by field, with scores compared through NumbersEqual at tolerance
 * 1e-8.
 */
#include "input/PDPairEntry.h"

#include "frame/NumbersEqual.h"

bool PDPairEntry::Equals(const PDPairEntry& other) const {
    return source == other.source && recipient == other.recipient && donorAge == other.donorAge &&
           donor == other.donor && altruistic == other.altruistic && NumbersEqual(score, other.score, 1e-8);
}
