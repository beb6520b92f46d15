#ifndef KIDNEY_JOHNSONS_CYCLE_FINDER_H
#define KIDNEY_JOHNSONS_CYCLE_FINDER_H

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pricing/CycleFinder.h"
#include "pricing/DepthFirstUtils.h"

// The pricing search of the root node: every participant is a root in turn,
// starting at the root finder's resume root, going up and wrapping once to
// 0, and from each root r the paths over participants above r are searched,
// so every cycle and chain is met once, from its smallest participant.  A
// closed path's entries become columns when their reduced cost under the
// current duals exceeds the accessor's epsilon.  A call that reaches its
// step count ("pricing_steps") stops and makes its root the resume root, so
// the next call starts there; a call that searched every root leaves the
// resume root as it was.
class JohnsonsCycleFinder : public CycleFinder {
public:
    JohnsonsCycleFinder(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                        std::shared_ptr<AlgorithmContext> algorithmContext,
                        std::shared_ptr<CycleSearchGraph> graph = nullptr);
    ~JohnsonsCycleFinder() override = default;

    // Only a maximising objective is priced: with a minimising one nothing
    // is searched and the result is empty and incomplete.
    PricingResult Price(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                        RootFinder& rootFinder) override;

    // Every column whose reduced cost under the accessor's duals is above
    // floor (which may be below 0), by one search of every root from 0; the
    // root finder is not used.  More than limit columns (limit > 0) stop the
    // search, and so does the deadline: the result is then incomplete.
    PricingResult PriceAbove(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                             double floor, int32_t limit);

protected:
    // Starts a search for columns of positive reduced cost: takes the
    // accessor and the objective, indexes the altruistic donors and answers
    // the smallest altruistic dual (*minAltruistic) and the pruning bound
    // (*bound).  False for a minimising objective, which is not searched.
    bool BeginReducedCostSearch(std::shared_ptr<ValueAccessor> accessor, std::shared_ptr<IPObjective> objective,
                                double* minAltruistic, double* bound);
    bool Accepts(const std::shared_ptr<CycleEntry>& entry) override;
    bool KnownToFail(const int32_t* pairs, std::size_t size) override;
    // Every participant's weight from the values of the participant and
    // altruistic rows (values[row]) and the smallest altruistic value m.
    std::vector<double> WeightsFrom(const std::vector<double>& values, double minAltruistic) const;
    // Searches the roots from the resume root on; true when every root was
    // searched (the result is then complete).  Past the deadline it stops
    // before the next root and leaves the resume root as it was.
    bool RunRoots(RootFinder& rootFinder, bool movesResumeRoot);
    // The values of the participant and altruistic rows.
    std::vector<double> RowDuals(ValueAccessor& accessor) const;

    DepthFirstUtils bounds_;
    std::map<int32_t, int32_t> altruisticIndex_;
    std::shared_ptr<IPObjective> objective_;

private:
    // What a column's reduced cost must exceed: the floor or epsilon.
    double Threshold() const;
    // The accessor's table read in place of the search (ScanKnown); true
    // when it was, *stopped when the limit ended it.
    bool ScanTable(bool* stopped);

    // The acceptance floor of PriceAbove; epsilon otherwise.
    bool aboveFloor_ = false;
    double floor_ = 0.0;
};

#endif
