#ifndef KIDNEY_RESULT_HOLDER_H
#define KIDNEY_RESULT_HOLDER_H

#include <cstdint>
#include <memory>

#include "cycles/CycleList.h"

// One result as a criterion script sees it: the chosen cycles and chains
// and the number of altruistic donors left unused.  Handed by copy to the
// script's "bound"; a copy shares the list.
class ResultHolder {
public:
    ResultHolder() = default;
    virtual ~ResultHolder() = default;
    ResultHolder(const ResultHolder&) = default;
    ResultHolder& operator=(const ResultHolder&) = default;

    // Empty until set.
    const std::shared_ptr<CycleList>& Result() const { return result_; }
    void SetResult(std::shared_ptr<CycleList> result) { result_ = std::move(result); }
    int32_t NumUnusedAltruistics() const { return numUnusedAltruistics_; }
    void SetNumUnusedAltruistics(int32_t count) { numUnusedAltruistics_ = count; }

private:
    std::shared_ptr<CycleList> result_;
    int32_t numUnusedAltruistics_ = 0;
};

#endif
