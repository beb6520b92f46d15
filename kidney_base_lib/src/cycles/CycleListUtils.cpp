/*
 * Summarizes a list of cycle entries: total weight, counts by size and kind, transplants, back
 * arcs, altruistic entries, the altruistic donors left unused, and a bracketed text form. Each
 * function walks the list once and reads only entry accessors.
 */
#include "cycles/CycleListUtils.h"

#include "cycles/CycleEntry.h"

double CycleListUtils::CalculateWeight(const CycleList& list) {
    double weight = 0.0;
    for (const auto& entry : list) {
        weight += entry->CycleWeight();
    }
    return weight;
}

int32_t CycleListUtils::GetNumberOfPotentialTwoCycles(const CycleList& list) {
    int32_t count = 0;
    for (const auto& entry : list) {
        // An entry counts if it is a 2-cycle or has at least one back arc.
        if (entry->Size() == 2 || entry->BackArcCount() != 0) {
            ++count;
        }
    }
    return count;
}

int32_t CycleListUtils::GetNumberOfNCycles(int32_t n, const CycleList& list) {
    int32_t count = 0;
    for (const auto& entry : list) {
        if (entry->Size() == n) {
            ++count;
        }
    }
    return count;
}

int32_t CycleListUtils::CountTotalTransplants(const CycleList& list) {
    int32_t count = 0;
    for (const auto& entry : list) {
        // Each entry adds its size, so a 3-cycle adds three.
        count += entry->Size();
    }
    return count;
}

int32_t CycleListUtils::CountTotalBackarcs(const CycleList& list) {
    int32_t count = 0;
    for (const auto& entry : list) {
        count += static_cast<int32_t>(entry->BackArcCount());
    }
    return count;
}

int32_t CycleListUtils::CountTotalAltruisticCycles(const CycleList& list) {
    int32_t count = 0;
    for (const auto& entry : list) {
        if (entry->AltruisticCycle()) {
            ++count;
        }
    }
    return count;
}

void CycleListUtils::UnusedAltruistics(const CycleList& list,
                                       const std::shared_ptr<AltruisticEntryMap>& altruisticEntries,
                                       std::set<int32_t>& donors) {
    // The donor set is not cleared first, so ids already in it stay unless an altruistic entry in
    // the list uses them; a null map adds nothing.
    if (altruisticEntries) {
        for (const auto& altruist : *altruisticEntries) {
            donors.insert(altruist.second->donor);
        }
    }
    for (const auto& entry : list) {
        if (entry->AltruisticCycle()) {
            donors.erase(entry->AltruisticDonor());
        }
    }
}

std::string CycleListUtils::ToText(const CycleList& list, const std::shared_ptr<IdMapperManager>& manager) {
    std::string text;
    for (const auto& entry : list) {
        text += entry->ToText(manager);
        text += ",";
    }
    // Drops the trailing comma; an empty list gives "[]".
    if (!text.empty()) {
        text.pop_back();
    }
    return "[" + text + "]";
}
