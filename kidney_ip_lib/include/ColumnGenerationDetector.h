#ifndef KIDNEY_COLUMN_GENERATION_DETECTOR_H
#define KIDNEY_COLUMN_GENERATION_DETECTOR_H

#include <memory>

class AlgorithmContext;
class ExchangeList;
class InputData;

// Decides once per run whether the script criteria need column generation,
// from the threshold "col_gen_detect" gives the configured solver: -1 (or no
// entry), no check; 0, always; otherwise cycles and chains are enumerated
// until more than the threshold are found, which switches it on (a negative
// threshold other than -1 enumerates the whole pool and never switches).
// The answer is the context's column-generation flag.
class ColumnGenerationDetector {
public:
    ColumnGenerationDetector() = default;
    virtual ~ColumnGenerationDetector() = default;
    ColumnGenerationDetector(const ColumnGenerationDetector&) = delete;
    ColumnGenerationDetector& operator=(const ColumnGenerationDetector&) = delete;

    virtual void Detect(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                        std::shared_ptr<AlgorithmContext> context);
};

#endif
