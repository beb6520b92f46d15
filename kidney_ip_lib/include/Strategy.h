#ifndef KIDNEY_STRATEGY_H
#define KIDNEY_STRATEGY_H

#include <memory>

class AlgorithmContext;
class AlgorithmResultSet;
class CycleStrategy;
class ExchangeList;
class FinderAlgorithm;
class InputData;

// Hands out the solvers of a run one after another and collects the finished
// ones whose results are reported.
class Strategy {
public:
    Strategy(std::shared_ptr<ExchangeList> exchangeList, std::shared_ptr<CycleStrategy> cycleStrategy,
             std::shared_ptr<InputData> inputData, std::shared_ptr<AlgorithmContext> algorithmContext);
    virtual ~Strategy() = default;
    Strategy(const Strategy&) = delete;
    Strategy& operator=(const Strategy&) = delete;

    // The next solver to run, or an empty pointer when all are done.
    virtual std::shared_ptr<FinderAlgorithm> GetNext() = 0;
    // Adds the finished solver to the result set.
    virtual void ProcessResult(std::shared_ptr<FinderAlgorithm> solver);

    std::shared_ptr<AlgorithmResultSet> GetResultSet() const { return resultSet_; }

protected:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<InputData> inputData_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<AlgorithmResultSet> resultSet_;
};

#endif
