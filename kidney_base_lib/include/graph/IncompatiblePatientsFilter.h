#ifndef KIDNEY_INCOMPATIBLE_PATIENTS_FILTER_H
#define KIDNEY_INCOMPATIBLE_PATIENTS_FILTER_H

#include "graph/ExchangeFilter.h"

// Removes every recipient that has no outgoing arc, with every arc into it,
// repeatedly until every remaining recipient has one: nothing could flow
// back from such a patient's pair, so it can take part in no cycle or chain.
// Always asks for a renumbering.
//
// The first pass walks every arc; a later pass looks only at the sources of
// the arcs the previous pass removed, the only ones that can have lost their
// last outgoing arc, so the whole filter stays linear in the number of arcs.
class IncompatiblePatientsFilter : public ExchangeFilter {
public:
    void Filter(ExchangeList& list) override;
    bool Changed() const override { return true; }
};

#endif
