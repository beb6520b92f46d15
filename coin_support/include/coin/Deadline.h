#ifndef COIN_DEADLINE_H
#define COIN_DEADLINE_H

#include <chrono>
#include <cstdint>
#include <string>

// When the run's time is up: a point of the steady clock, or none.  One
// value is made from the run's timer and handed down to every loop that can
// run long (enumeration, counting, pricing, seeding, the solvers); each
// looks at it now and then and stops once it has expired.
//
// It also carries the whole seconds the run was given, for the one error
// text every stopped step reports ("Time limit of Ns reached in ...").
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // How many steps of a loop pass between two looks at the clock (Check).
    static constexpr std::uint32_t kStepsBetweenLooks = 1024;

    // None: never expires.
    Deadline() = default;
    // `seconds` from now (0 or less: expired already); limitSecs is the
    // run's limit as configured, for the error text.
    static Deadline In(double seconds, std::int64_t limitSecs = 0);
    static Deadline At(Clock::time_point when, std::int64_t limitSecs = 0);

    bool IsNone() const { return when_ == Clock::time_point::max(); }
    // Never for none.
    bool Expired() const { return !IsNone() && Clock::now() >= when_; }
    // Never negative; infinite for none.
    double SecondsLeft() const;
    // time_point::max() for none.
    Clock::time_point When() const { return when_; }
    std::int64_t LimitSecs() const { return limitSecs_; }
    // The sooner of the two (a none gives way to any time).
    Deadline Earlier(const Deadline& other) const;

    // For a loop: counts one step in `steps` and looks at the clock every
    // kStepsBetweenLooks steps; true once the deadline is seen expired.
    bool Check(std::uint32_t& steps) const {
        return !IsNone() && ++steps % kStepsBetweenLooks == 0 && Clock::now() >= when_;
    }

    // "Time limit of Ns reached in " and where: the error of a step that the
    // run's limit stopped.
    std::string ReachedIn(const std::string& where) const;

private:
    Clock::time_point when_ = Clock::time_point::max();
    std::int64_t limitSecs_ = 0;
};

#endif
