#ifndef KIDNEY_FILTERED_EXCHANGE_LIST_H
#define KIDNEY_FILTERED_EXCHANGE_LIST_H

#include <memory>

#include "graph/ExchangeList.h"

class IdMapperManager;

// The exchange list of a run: built from the input's arcs (the altruistic
// arcs already added), it removes once, on construction, every recipient
// without an outgoing arc (IncompatiblePatientsFilter) and then numbers
// patients and donors again from 0 through the manager.
//
// The input's own list is not shortened: removed arcs stay there with the
// indices of the old numbering, which no longer mean anything.  Ids that
// occurred only in removed arcs are no longer mapped.  GetMaxScore still
// counts the removed arcs.
class FilteredExchangeList : public ExchangeList {
public:
    FilteredExchangeList(const std::shared_ptr<PDPairEntryList>& entries, std::shared_ptr<IdMapperManager> manager);
    ~FilteredExchangeList() override = default;
};

#endif
