#ifndef KIDNEY_COL_GEN_DETECTOR_DATA_H
#define KIDNEY_COL_GEN_DETECTOR_DATA_H

#include <cstdint>
#include <unordered_map>

// Cycle-count thresholds above which column generation is used, by solver
// number (0 "coin", 1 "cplex"; "gurobi" has no entry).
class ColGenDetectorData {
public:
    ColGenDetectorData() = default;
    virtual ~ColGenDetectorData() = default;

    // The threshold of the solver; a solver without an entry gives -1 (no
    // check) after the "INFO" record "Column generation not possible with
    // this solver".
    int32_t GetLimit(int32_t solver) const;

    std::unordered_map<int32_t, int32_t> thresholds;
};

#endif
