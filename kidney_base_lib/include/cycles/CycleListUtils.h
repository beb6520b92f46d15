#ifndef KIDNEY_CYCLE_LIST_UTILS_H
#define KIDNEY_CYCLE_LIST_UTILS_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "cycles/CycleList.h"
#include "input/PDPairEntry.h"

class IdMapperManager;

// Measures over a result list, for the report, the built-in criterion and
// the criterion scripts.
class CycleListUtils {
public:
    CycleListUtils() = delete;

    // The sum of the weights in list order, from 0.0.
    static double CalculateWeight(const CycleList& list);
    // Entries of size 2 or with a back arc (or a counted embedded cycle).
    static int32_t GetNumberOfPotentialTwoCycles(const CycleList& list);
    // The size comes first.
    static int32_t GetNumberOfNCycles(int32_t n, const CycleList& list);
    // The sum of the sizes; a chain counts its altruistic donor's node.
    static int32_t CountTotalTransplants(const CycleList& list);
    static int32_t CountTotalBackarcs(const CycleList& list);
    static int32_t CountTotalAltruisticCycles(const CycleList& list);
    // Adds the donor of every altruistic entry to donors, then removes the
    // altruistic donor of every chain of the list.
    static void UnusedAltruistics(const CycleList& list, const std::shared_ptr<AltruisticEntryMap>& altruisticEntries,
                                  std::set<int32_t>& donors);
    // "[entry,entry,...]" from CycleEntry::ToText; the manager may be empty.
    static std::string ToText(const CycleList& list, const std::shared_ptr<IdMapperManager>& manager);
};

#endif
