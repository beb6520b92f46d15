/*
 * Keeps per-participant duals from past pricing rounds and a resume root for the cycle finders.
 * CanSkipRoot lets a root be skipped while its current dual has not fallen more than epsilon below
 * the stored one. Example: stored 0.5 and current 0.3 differ by 0.2, more than epsilon, so the
 * root is searched and its stored dual forgotten. Clear resets the resume root and flags; values
 * stay but are ignored.
 */
#include "pricing/RootFinder.h"

#include "model/ValueAccessor.h"

RootFinder::RootFinder(int32_t participantCount)
    : storedDuals_(static_cast<std::size_t>(participantCount > 0 ? participantCount : 0), 0.0),
      hasDual_(storedDuals_.size(), 0) {}

void RootFinder::Clear() {
    resumeRoot_ = 0;
    std::fill(hasDual_.begin(), hasDual_.end(), 0);
}

// Negative ids are ignored, and larger ids grow both vectors.
void RootFinder::SetDual(int32_t participant, double dual) {
    if (participant < 0) {
        return;
    }
    const auto index = static_cast<std::size_t>(participant);
    if (index >= storedDuals_.size()) {
        storedDuals_.resize(index + 1, 0.0);
        hasDual_.resize(index + 1, 0);
    }
    storedDuals_[index] = dual;
    hasDual_[index] = 1;
}

bool RootFinder::HasDual(int32_t participant) const {
    return participant >= 0 && static_cast<std::size_t>(participant) < hasDual_.size() &&
           hasDual_[static_cast<std::size_t>(participant)] != 0;
}

bool RootFinder::CanSkipRoot(ValueAccessor& accessor, int32_t participant) {
    if (!HasDual(participant)) {
        return false;
    }
    const auto index = static_cast<std::size_t>(participant);
    if (storedDuals_[index] - accessor.Dual(participant) > accessor.Epsilon()) {
        hasDual_[index] = 0;
        return false;
    }
    return true;
}
