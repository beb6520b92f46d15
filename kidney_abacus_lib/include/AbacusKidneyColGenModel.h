#ifndef KIDNEY_ABACUS_KIDNEY_COL_GEN_MODEL_H
#define KIDNEY_ABACUS_KIDNEY_COL_GEN_MODEL_H

#include <memory>

#include "SolverModel.h"

class AbacusKidneyColGenMaster;

// The column-generation back-end's model: Build makes the master from the
// model's settings (calling order of SolverModel).
class AbacusKidneyColGenModel : public SolverModel {
public:
    AbacusKidneyColGenModel(std::shared_ptr<InputData> inputData, std::shared_ptr<ExchangeList> exchangeList,
                            std::shared_ptr<AlgorithmContext> algorithmContext,
                            std::shared_ptr<FinderContext> finderContext);
    void Build() override;
    virtual std::shared_ptr<AbacusKidneyColGenMaster> GetMaster() const { return master_; }
    // Drops the master (after a run).
    void ReleaseMaster() { master_.reset(); }

private:
    std::shared_ptr<AbacusKidneyColGenMaster> master_;
};

#endif
