#ifndef KIDNEY_ALGORITHM_RESULT_SET_H
#define KIDNEY_ALGORITHM_RESULT_SET_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cycles/CycleList.h"

class DisplayContext;
class FinderAlgorithm;

// The finished algorithms whose results are reported, in the order they were
// added.  In a run the top-level strategy adds only the solver of the last
// criterion, so the set holds one entry: the answer.  An index is in range
// when it is below Size(); out of range, the accessors answer a neutral value
// (an empty pointer, the empty text, -1), except InternalResult, which raises.
class AlgorithmResultSet {
public:
    AlgorithmResultSet() = default;
    virtual ~AlgorithmResultSet() = default;
    AlgorithmResultSet(const AlgorithmResultSet&) = delete;
    AlgorithmResultSet& operator=(const AlgorithmResultSet&) = delete;

    virtual void Add(std::shared_ptr<FinderAlgorithm> algorithm);
    // The algorithm's result in external ids (a new list on every call).
    virtual std::shared_ptr<CycleList> Result(uint32_t index);
    // The algorithm's result in internal ids; raises "Attempting to get a
    // result when no result exists" (and logs) out of range.
    virtual std::shared_ptr<CycleList> InternalResult(uint32_t index);
    virtual std::string Name(uint32_t index);
    virtual void Clear();
    virtual uint32_t Size() const;
    // The set has no text of its own: the empty text.
    virtual std::string Display(std::shared_ptr<DisplayContext> displayContext);
    virtual int32_t NumUnusedAltruistics(uint32_t index);

private:
    bool InRange(uint32_t index) const { return index < algorithms_.size(); }

    std::vector<std::shared_ptr<FinderAlgorithm>> algorithms_;
};

#endif
