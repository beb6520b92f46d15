#ifndef KIDNEY_ROOT_FINDER_H
#define KIDNEY_ROOT_FINDER_H

#include <cstdint>
#include <vector>

class ValueAccessor;

// The pricing state that lasts from one pricing call to the next: the root
// the next Johnson search starts at, and per participant the dual at which
// the depth-first search last searched it in full (or the strategy's dual
// snapshot).  One lives in the pricing strategy for the whole run.
class RootFinder {
public:
    explicit RootFinder(int32_t participantCount);
    virtual ~RootFinder() = default;

    // No stored duals, resume root 0.
    void Clear();
    // Stores or replaces the participant's dual.
    void SetDual(int32_t participant, double dual);
    bool HasDual(int32_t participant) const;
    // False without a stored dual; false, and the stored dual forgotten,
    // when the current dual has dropped by more than the accessor's epsilon
    // since; true otherwise.
    bool CanSkipRoot(ValueAccessor& accessor, int32_t participant);

    int32_t ResumeRoot() const { return resumeRoot_; }
    void SetResumeRoot(int32_t root) { resumeRoot_ = root; }

private:
    int32_t resumeRoot_ = 0;
    std::vector<double> storedDuals_;
    std::vector<char> hasDual_;
};

#endif
