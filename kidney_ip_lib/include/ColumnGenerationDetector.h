#ifndef KIDNEY_COLUMN_GENERATION_DETECTOR_H
#define KIDNEY_COLUMN_GENERATION_DETECTOR_H

#include <memory>

#include "coin/Deadline.h"

class AlgorithmContext;
class ExchangeList;
class InputData;

// Decides once per run whether the script criteria need column generation,
// from the threshold "col_gen_detect" gives the configured solver: -1 (or no
// entry), no check; 0, always; otherwise cycles and chains are enumerated
// until more than the threshold are found, which switches it on (a negative
// threshold other than -1 enumerates the whole pool and never switches).
// The answer is the context's column-generation flag.  A run whose time is
// up before the count is done ends with the time-limit error.
class ColumnGenerationDetector {
public:
    ColumnGenerationDetector() = default;
    virtual ~ColumnGenerationDetector() = default;
    ColumnGenerationDetector(const ColumnGenerationDetector&) = delete;
    ColumnGenerationDetector& operator=(const ColumnGenerationDetector&) = delete;

    virtual void Detect(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                        std::shared_ptr<AlgorithmContext> context);
    // None by default.
    void SetDeadline(Deadline deadline) { deadline_ = deadline; }

private:
    Deadline deadline_;
};

#endif
