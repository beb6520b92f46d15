#ifndef KIDNEY_EXCHANGE_ALGORITHM_H
#define KIDNEY_EXCHANGE_ALGORITHM_H

#include <memory>
#include <string>

#include "algorithm/FinderAlgorithm.h"

class AlgorithmContext;
class CycleStrategy;
class DataStore;
class ExchangeData;
class ExchangeList;

// A finder algorithm that works on the compatibility graph: it also holds the
// exchange list, the cycle strategy that supplies columns, the algorithm
// context and the data store of reference results.  Every getter returns the
// pointer last set, empty when never set.
class ExchangeAlgorithm : public FinderAlgorithm {
public:
    ExchangeAlgorithm() = default;
    ~ExchangeAlgorithm() override = default;

    // The result rendered with the template "result" into a dictionary named
    // "exchange".
    std::string Display(std::shared_ptr<DisplayContext> displayContext) override;

    virtual void SetExchangeList(std::shared_ptr<ExchangeList> exchangeList) {
        exchangeList_ = std::move(exchangeList);
    }
    virtual std::shared_ptr<ExchangeList> GetExchangeList() const { return exchangeList_; }
    virtual void SetCycleStrategy(std::shared_ptr<CycleStrategy> strategy) { cycleStrategy_ = std::move(strategy); }
    virtual std::shared_ptr<CycleStrategy> GetCycleStrategy() const { return cycleStrategy_; }
    // Input data, exchange list and cycle strategy from the bundle.
    virtual void SetExchangeData(const ExchangeData& data);
    virtual void SetData(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList);
    virtual void SetAlgorithmContext(std::shared_ptr<AlgorithmContext> context) {
        algorithmContext_ = std::move(context);
    }
    virtual std::shared_ptr<AlgorithmContext> GetAlgorithmContext() const { return algorithmContext_; }
    virtual void SetDataStore(std::shared_ptr<DataStore> dataStore) { dataStore_ = std::move(dataStore); }
    virtual std::shared_ptr<DataStore> GetDataStore() const { return dataStore_; }

private:
    std::shared_ptr<ExchangeList> exchangeList_;
    std::shared_ptr<CycleStrategy> cycleStrategy_;
    std::shared_ptr<AlgorithmContext> algorithmContext_;
    std::shared_ptr<DataStore> dataStore_;
};

#endif
