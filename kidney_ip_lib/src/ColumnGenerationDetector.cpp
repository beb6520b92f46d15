/*
 * Decides whether the run needs column generation and switches it on in the algorithm context when
 * it does. A per-solver limit from the detector data picks the case: -1 skips the check, and 0
 * forces column generation. Any other value counts cycles up to that limit and turns column
 * generation on when the count goes past it.
 */
#include "ColumnGenerationDetector.h"

#include "frame/AlgorithmContext.h"
#include "frame/ColGenDetectorData.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "cycles/JohnsonsCycleCalculator.h"
#include "frame/Log.h"
#include "frame/Raise.h"

void ColumnGenerationDetector::Detect(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                                      std::shared_ptr<AlgorithmContext> context) {
    // Once the flag is on it stays on, because this method never clears it.
    if (context->GetUseColumnGeneration()) {
        return;
    }
    const auto& data = context->colGenDetectorData;
    // With no detector data the limit is -1, so the check is skipped.
    const int32_t threshold = data ? data->GetLimit(static_cast<int32_t>(context->GetSolver())) : -1;
    if (threshold == -1) {
        KLOG(DEBUG) << "Skipping column generation check";
        return;
    }
    if (threshold == 0) {
        KLOG(INFO) << "Using column generation to solve this problem";
        context->SetUseColumnGeneration(true);
        return;
    }
    KLOG(INFO) << "Identifying cycles to check if column generation is required";
    const auto manager = inputData->GetIdMapperManager();
    // Counted, not built: the enumeration that follows (when the count is
    // within the threshold) builds its own list.
    JohnsonsCycleCalculator calculator(inputData->GetWeightConfig(), context,
                                       manager ? manager->GetAltruisticEntries() : nullptr, threshold);
    calculator.SetDeadline(deadline_);
    const bool within = calculator.CountWithinLimit(*exchangeList);
    // An expired deadline raises rather than trusting a count that may have stopped short of the
    // limit.
    if (deadline_.Expired()) {
        KRAISE(deadline_.ReachedIn("the column generation check"));
    }
    if (within) {
        KLOG(INFO) << "No column generation required";
    } else {
        KLOG(INFO) << "Using column generation to solve this problem";
        context->SetUseColumnGeneration(true);
    }
}
