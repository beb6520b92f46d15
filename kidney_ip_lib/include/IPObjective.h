#ifndef KIDNEY_IP_OBJECTIVE_H
#define KIDNEY_IP_OBJECTIVE_H

#include <cstdint>

// The objective of the criterion being solved.
//
// So far only the sense is here: the criterion scripts answer it through
// "sense" and see it as IPObjective.MIN and IPObjective.MAX.  The objective
// itself (coefficients, limit, name) comes with the models.
class IPObjective {
public:
    // The numbers are fixed (scripts return them): never renumber.
    enum ObjectiveSense : int32_t {
        MIN = 0,
        MAX = 1
    };

    IPObjective() = default;
    virtual ~IPObjective() = default;
    IPObjective(const IPObjective&) = delete;
    IPObjective& operator=(const IPObjective&) = delete;
};

#endif
