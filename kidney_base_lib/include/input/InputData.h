#ifndef KIDNEY_INPUT_DATA_H
#define KIDNEY_INPUT_DATA_H

#include <memory>
#include <string>

#include "input/PDPairEntry.h"

class IdMapperManager;
class WeightConfig;

// The parsed input: the arcs in internal indices (in the order the parser
// made them; the altruistic arcs are appended later), the id mapping that
// numbered them, and the weight parameters.  Complete once the run sequence
// has called LoadWeightConfig.
class InputData {
public:
    InputData();
    virtual ~InputData() = default;
    InputData(const InputData&) = delete;
    InputData& operator=(const InputData&) = delete;

    // An empty list until set.
    virtual void SetEntries(std::shared_ptr<PDPairEntryList> entries) { entries_ = std::move(entries); }
    virtual std::shared_ptr<PDPairEntryList> GetEntries() const { return entries_; }
    // Empty until set.
    virtual void SetIdMapperManager(std::shared_ptr<IdMapperManager> manager) { idMapperManager_ = std::move(manager); }
    virtual std::shared_ptr<IdMapperManager> GetIdMapperManager() const { return idMapperManager_; }
    // Replaces the weight parameters with those read from the file (see
    // WeightConfig for its failures).
    virtual void LoadWeightConfig(const std::string& path);
    virtual void SetWeightConfig(std::shared_ptr<WeightConfig> config) { weightConfig_ = std::move(config); }
    // Empty until loaded or set.
    virtual std::shared_ptr<WeightConfig> GetWeightConfig() const { return weightConfig_; }

private:
    std::shared_ptr<PDPairEntryList> entries_;
    std::shared_ptr<IdMapperManager> idMapperManager_;
    std::shared_ptr<WeightConfig> weightConfig_;
};

#endif
