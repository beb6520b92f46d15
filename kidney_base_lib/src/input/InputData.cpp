/*
 * Holds a pool's entry list, starting empty, and a weight configuration read from a path.
 */
#include "input/InputData.h"

#include "input/IdMapperManager.h"
#include "input/WeightConfig.h"

InputData::InputData() : entries_(std::make_shared<PDPairEntryList>()) {}

void InputData::LoadWeightConfig(const std::string& path) { weightConfig_ = std::make_shared<WeightConfig>(path); }
