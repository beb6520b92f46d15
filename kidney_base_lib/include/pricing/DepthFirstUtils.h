#ifndef KIDNEY_DEPTH_FIRST_UTILS_H
#define KIDNEY_DEPTH_FIRST_UTILS_H

#include <memory>
#include <vector>

class AlgorithmContext;
class ExchangeList;
class InputData;
class IPObjective;
class ProblemInfo;
class ValueAccessor;

// The bounds that prune the pricing searches.  A path whose value sum
// leaves no more than the accessor's epsilon below the bound cannot close
// into a column that passes the search's test.  Rows are numbered as in
// ValueAccessor: participants, then altruistic rows, then earlier criteria.
class DepthFirstUtils {
public:
    DepthFirstUtils(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<InputData> inputData,
                    std::shared_ptr<AlgorithmContext> algorithmContext);
    virtual ~DepthFirstUtils() = default;

    // The smallest of 0 and the given values of the altruistic rows.
    double MinAltruisticValue(const std::vector<double>& values) const;
    // The smallest of 0 and the duals of the altruistic rows.
    double MinAltruisticDual(ValueAccessor& accessor) const;
    // The objective's limit + |m| + for every >= row of an earlier criterion
    // its limit x |dual|, + what further rows can add.
    double ReducedCostBound(ValueAccessor& accessor, IPObjective& objective, const ProblemInfo& info,
                            double minAltruisticDual) const;
    // |start| + for every >= row of an earlier criterion its limit x |ray|,
    // + what further rows can add.
    double FarkasBound(ValueAccessor& accessor, const std::vector<double>& ray, const ProblemInfo& info,
                       double start) const;

private:
    int AltruistCount() const;

    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
};

#endif
