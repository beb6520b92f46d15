/*
 * Builds an exchange list, then repeatedly strips participants who are reached by an entry but
 * give to no one, compacting ids through the manager when anything changed.
 */
#include "graph/FilteredExchangeList.h"

#include "input/IdMapperManager.h"
#include "graph/IncompatiblePatientsFilter.h"

FilteredExchangeList::FilteredExchangeList(const std::shared_ptr<PDPairEntryList>& entries,
                                           std::shared_ptr<IdMapperManager> manager)
    : ExchangeList(entries) {
    IncompatiblePatientsFilter filter;
    ApplyFilter(filter, std::move(manager));
}
