#ifndef KIDNEY_PROBLEM_INFO_H
#define KIDNEY_PROBLEM_INFO_H

#include <cstdint>

// The size limits of the problem, handed by copy to a criterion script's
// "limit" function.  Filled by the pricing search from the run settings,
// the weight configuration and the exchange list's scores and donor ages.
class ProblemInfo {
public:
    ProblemInfo() = default;
    virtual ~ProblemInfo() = default;
    ProblemInfo(const ProblemInfo&) = default;
    ProblemInfo& operator=(const ProblemInfo&) = default;

    // The largest cycle size of the run.
    int32_t MaxCycleSize() const { return maxCycleSize_; }
    void SetMaxCycleSize(int32_t size) { maxCycleSize_ = size; }
    // The longest chain of the run (pairs, without the altruistic donor).
    int32_t AltruisticChainLength() const { return altruisticChainLength_; }
    void SetAltruisticChainLength(int32_t length) { altruisticChainLength_ = length; }
    // A bound of the size of any one cycle's or chain's weight under the
    // weight file: no column weighs more than it, nor less than its
    // negative.  The larger of MaxCycleSize and AltruisticChainLength
    // (the most weighted transplants of a column) times the largest size a
    // transplant's weight can take, from the pool's scores and its widest
    // donor age difference.
    double MaxCycleWeight() const { return maxCycleWeight_; }
    void SetMaxCycleWeight(double weight) { maxCycleWeight_ = weight; }

private:
    int32_t maxCycleSize_ = 0;
    int32_t altruisticChainLength_ = 0;
    double maxCycleWeight_ = 0.0;
};

#endif
