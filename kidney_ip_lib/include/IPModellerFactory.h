#ifndef KIDNEY_IP_MODELLER_FACTORY_H
#define KIDNEY_IP_MODELLER_FACTORY_H

#include <memory>
#include <string>

class AlgorithmContext;
class AlgorithmModeller;

// Chooses the back-end of a run's script criteria from the algorithm
// context.  The caller holds the prototype modeller it returns.
class IPModellerFactory {
public:
    IPModellerFactory() = default;
    virtual ~IPModellerFactory() = default;
    IPModellerFactory(const IPModellerFactory&) = delete;
    IPModellerFactory& operator=(const IPModellerFactory&) = delete;

    // A new, bare prototype modeller, or an empty pointer when the
    // configured solver has no back-end.
    virtual std::shared_ptr<AlgorithmModeller> Create(std::shared_ptr<AlgorithmContext> context) = 0;
    // The solver names Create can serve, for messages ("coin").
    virtual std::string AvailableSolvers() const = 0;
};

#endif
