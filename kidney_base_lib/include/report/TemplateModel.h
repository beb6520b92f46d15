#ifndef KIDNEY_TEMPLATE_MODEL_H
#define KIDNEY_TEMPLATE_MODEL_H

#include <memory>
#include <string>

#include "algorithm/AlgorithmResultSet.h"
#include "cycles/AllCyclesList.h"

namespace ctemplate {
class TemplateDictionary;
}

class DisplayContext;

// Fills the root dictionary ("kidney") of the template "main":
//   ALGORITHM, the top-level algorithm's description;
//   ALL (include, template "all_cycles") and the shown section ALL_CYCLES,
//   when the cycle strategy has enumerated all cycles;
//   COLLECTED (include, template "all_cycles") and the shown section CYCLES,
//   when column generation has solved: the first result's cycles expanded
//   with their alternatives and embedded cycles;
//   EXCHANGE_DATA sections (ExchangeDataTemplateModel).
class TemplateModel {
public:
    explicit TemplateModel(std::shared_ptr<DisplayContext> displayContext);
    virtual ~TemplateModel() = default;

    // Strategy is the run's cycle strategy: HasAllCycles(), GetAllCycles()
    // (a shared AllCyclesList), IsSolved() and ExpandCycles(solution, list)
    // are all Fill asks of it.  A solved strategy with an empty result set
    // raises "Attempting to get a result when no result exists".
    template <class Strategy>
    void Fill(const std::shared_ptr<Strategy>& cycleStrategy, const std::shared_ptr<AlgorithmResultSet>& resultSet,
              const std::string& description, ctemplate::TemplateDictionary* root) const {
        FillAlgorithm(description, root);
        if (cycleStrategy->HasAllCycles()) {
            FillAllCycles(cycleStrategy->GetAllCycles(), root);
        }
        if (cycleStrategy->IsSolved()) {
            auto collected = std::make_shared<AllCyclesList>();
            cycleStrategy->ExpandCycles(resultSet->InternalResult(0), collected);
            FillCollectedCycles(collected, root);
        }
        FillExchangeData(resultSet, root);
    }

    // The steps of Fill, in its order.
    void FillAlgorithm(const std::string& description, ctemplate::TemplateDictionary* root) const;
    // A ReportDictionary root receives the lists as listings rendered while
    // it is expanded (the lists must then outlive the expansion); any other
    // dictionary is filled with a section per entry.
    void FillAllCycles(std::shared_ptr<const AllCyclesList> allCycles, ctemplate::TemplateDictionary* root) const;
    void FillCollectedCycles(std::shared_ptr<const AllCyclesList> collected, ctemplate::TemplateDictionary* root) const;
    void FillExchangeData(const std::shared_ptr<AlgorithmResultSet>& resultSet,
                          ctemplate::TemplateDictionary* root) const;

private:
    void FillCycleList(const char* include, const char* section, std::shared_ptr<const AllCyclesList> cycles,
                       ctemplate::TemplateDictionary* root) const;

    std::shared_ptr<DisplayContext> displayContext_;
};

#endif
