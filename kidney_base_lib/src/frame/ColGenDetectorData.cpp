/*
 * Looks up a solver's column-generation limit in thresholds, logging and returning -1 when the
 * solver has no entry.
 */
#include "frame/ColGenDetectorData.h"

#include "frame/Log.h"

int32_t ColGenDetectorData::GetLimit(int32_t solver) const {
    const auto found = thresholds.find(solver);
    if (found == thresholds.end()) {
        KLOG(INFO) << "Column generation not possible with this solver";
        return -1;
    }
    return found->second;
}
