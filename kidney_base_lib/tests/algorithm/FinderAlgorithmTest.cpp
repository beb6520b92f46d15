/*
 * Exercises the ExchangeAlgorithm base through a minimal subclass whose Run adds one fixed
 * two-cycle. The tests check that a fresh algorithm holds nothing and that Result refuses to work
 * without an id mapping. They also check that Result otherwise returns freshly mapped entries on
 * every call while InternalResult keeps internal ids, and that SetExchangeData overrides what
 * SetData set. MappedInput supplies the mapping the Result test needs.
 */
#include <gtest/gtest.h>

#include "cycles/CycleEntry.h"
#include "algorithm/ExchangeAlgorithm.h"
#include "algorithm/ExchangeData.h"
#include "graph/ExchangeList.h"
#include "algorithm/FinderContext.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"

namespace {

// The smallest algorithm: its run yields one two-cycle of 0 and 1.
class TwoCycleAlgorithm : public ExchangeAlgorithm {
public:
    std::string Name() const override { return "two-cycle"; }
    void Run() override {
        auto entry = std::make_shared<CycleEntry>();
        // The pairs (0,0) and (1,1) are internal ids, which MappedInput's mappers turn into
        // 70(700) and 90(900).
        entry->AddPair(0, 0);
        entry->AddPair(1, 1);
        InternalResult()->push_back(entry);
        SetNumUnusedAltruistics(2);
    }
};

// Patients 0 and 1 map to 70 and 90, and donors 0 and 1 map to 700 and 900.
std::shared_ptr<InputData> MappedInput() {
    auto manager = std::make_shared<IdMapperManager>();
    auto patients = std::make_shared<IdMapper>();
    patients->Add(0, 70);
    patients->Add(1, 90);
    auto donors = std::make_shared<IdMapper>();
    donors->Add(0, 700);
    donors->Add(1, 900);
    manager->SetPatientMapper(patients);
    manager->SetDonorMapper(donors);
    auto input = std::make_shared<InputData>();
    input->SetIdMapperManager(manager);
    return input;
}

}  // namespace

TEST(FinderAlgorithmTest, ANewAlgorithmIsEmpty) {
    TwoCycleAlgorithm algorithm;
    EXPECT_TRUE(algorithm.InternalResult()->empty());
    EXPECT_EQ(algorithm.NumUnusedAltruistics(), 0);
    EXPECT_EQ(algorithm.GetInputData(), nullptr);
    EXPECT_EQ(algorithm.GetFinderContext(), nullptr);
    EXPECT_EQ(algorithm.GetExchangeList(), nullptr);
    EXPECT_EQ(algorithm.GetCycleStrategy(), nullptr);
    EXPECT_EQ(algorithm.GetAlgorithmContext(), nullptr);
    EXPECT_EQ(algorithm.GetDataStore(), nullptr);
    EXPECT_EQ(algorithm.GetTimer(), nullptr);
}

TEST(FinderAlgorithmTest, ResultNeedsTheIdMappingAndMapsEveryTime) {
    TwoCycleAlgorithm algorithm;
    algorithm.Run();
    // A null input and an input without an IdMapperManager must both throw the same message; FAIL
    // is reached only if Result returns.
    for (auto input : {std::shared_ptr<InputData>(), std::make_shared<InputData>()}) {
        algorithm.SetInputData(input);
        try {
            algorithm.Result();
            FAIL();
        } catch (const KidneyException& e) {
            EXPECT_STREQ(e.what(), "You must first set the IdMappingManager before calling Result");
        }
    }
    algorithm.SetInputData(MappedInput());
    auto first = algorithm.Result();
    auto second = algorithm.Result();
    ASSERT_EQ(first->size(), 1u);
    // Each call maps afresh, so the two calls hand out different entry objects.
    EXPECT_NE(first->front(), second->front());
    EXPECT_EQ(first->front()->ToText(nullptr), "[70(700),90(900)]");
    EXPECT_EQ(algorithm.InternalResult()->front()->ToText(nullptr), "[0(0),1(1)]");
    EXPECT_EQ(algorithm.NumUnusedAltruistics(), 2);

    // taken shares the internal list, so ClearResult empties the very list handed out before, not
    // a copy of it.
    auto taken = algorithm.InternalResult();
    algorithm.ClearResult();
    EXPECT_TRUE(taken->empty());
    EXPECT_TRUE(algorithm.Result()->empty());
}

TEST(FinderAlgorithmTest, ExchangeDataReplacesWhatSetDataGave) {
    TwoCycleAlgorithm algorithm;
    auto firstInput = std::make_shared<InputData>();
    auto firstList = std::make_shared<ExchangeList>(PDPairEntryList{});
    algorithm.SetData(firstInput, firstList);
    EXPECT_EQ(algorithm.GetInputData(), firstInput);
    EXPECT_EQ(algorithm.GetExchangeList(), firstList);
    ExchangeData data(std::make_shared<InputData>(), std::make_shared<ExchangeList>(PDPairEntryList{}), nullptr);
    // SetExchangeData replaces both pointers that SetData gave.
    algorithm.SetExchangeData(data);
    EXPECT_EQ(algorithm.GetInputData(), data.inputData);
    EXPECT_EQ(algorithm.GetExchangeList(), data.exchangeList);

    // FinderContext::Create keeps the name and the maximum cycle size it was given.
    auto context = FinderContext::Create("Pairwise seeder", 2);
    EXPECT_EQ(context->Name(), "Pairwise seeder");
    EXPECT_EQ(context->MaxCycleSize(), 2);
    algorithm.SetFinderContext(context);
    EXPECT_EQ(algorithm.GetFinderContext(), context);
}
