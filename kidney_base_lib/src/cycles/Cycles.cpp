/*
 * Runs the full cycle enumeration for an exchange list into a list this object owns, and Display
 * renders that list through a template. Run throws unless the exchange list and the algorithm
 * context are set.
 */
#include "cycles/Cycles.h"

#include "cycles/AllCyclesList.h"
#include "cycles/JohnsonsCycleCalculator.h"
#include "frame/KidneyException.h"
#include "frame/Raise.h"

Cycles::Cycles(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<AlgorithmContext> algorithmContext,
               std::shared_ptr<WeightConfig> weightConfig, std::shared_ptr<AltruisticEntryMap> altruisticEntries)
    : exchangeList_(std::move(exchangeList)),
      allCycles_(std::make_shared<AllCyclesList>()),
      altruisticEntries_(std::move(altruisticEntries)),
      weightConfig_(std::move(weightConfig)),
      algorithmContext_(std::move(algorithmContext)) {}

void Cycles::Run() {
    if (!exchangeList_ || !algorithmContext_) {
        throw KidneyException("Make sure data is set before calling Cycles::Run");
    }
    // A cycle limit of 0 means no limit, and it also makes FindCycles assign ids and embedded
    // cycles once the search ends.
    JohnsonsCycleCalculator calculator(weightConfig_, algorithmContext_, altruisticEntries_, 0);
    // Uses whichever comes first, this object's own deadline or the run's.
    const Deadline deadline = deadline_.Earlier(GetDeadline());
    calculator.SetDeadline(deadline);
    // Without a limit only the deadline stops the search.
    if (!calculator.FindCycles(*exchangeList_, *allCycles_)) {
        // A failed search is raised through KRAISE with the deadline's message naming this step.
        KRAISE(deadline.ReachedIn(Name()));
    }
}

std::string Cycles::Display(std::shared_ptr<DisplayContext> displayContext) {
    return allCycles_->FillTemplate(std::move(displayContext));
}
