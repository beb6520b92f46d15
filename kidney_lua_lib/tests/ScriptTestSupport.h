#ifndef KIDNEY_SCRIPT_TEST_SUPPORT_H
#define KIDNEY_SCRIPT_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "cycles/CycleEntry.h"
#include "matching/DataStore.h"
#include "frame/Log.h"

// A fresh temporary directory per test that holds the scripts the test
// writes and the log file, which the test can read back.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() / ("kidney_lua_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        savedLogFile_ = Log::FileName;
        savedLogLevel_ = Log::CurrentLevel;
        Log::FileName = (dir_ / "log.txt").string();
        Log::CurrentLevel = static_cast<int>(LogLevel::INFO);
    }

    void TearDown() override {
        Log::FileName = savedLogFile_;
        Log::CurrentLevel = savedLogLevel_;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes a file into the test's directory and returns its path.
    std::string WriteFile(const std::string& name, const std::string& text) const {
        const auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }

    std::string LogText() const {
        std::ifstream in(dir_ / "log.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;

private:
    std::string savedLogFile_;
    int savedLogLevel_ = 0;
};

// An entry over the given (participant, donor) pairs in path order.
inline std::shared_ptr<CycleEntry> MakeEntry(int32_t id, std::initializer_list<std::pair<int32_t, int32_t>> pairs,
                                             double weight = 0.0) {
    auto entry = std::make_shared<CycleEntry>();
    for (const auto& pair : pairs) entry->AddPair(pair.first, pair.second);
    entry->SetId(id);
    entry->SetWeight(weight);
    return entry;
}

// A chain: its altruistic donor's node first, given with the altruistic donor.
inline std::shared_ptr<CycleEntry> MakeChain(int32_t id, std::initializer_list<std::pair<int32_t, int32_t>> pairs,
                                             double weight = 0.0) {
    auto entry = MakeEntry(id, pairs, weight);
    entry->SetAltruistic(true);
    entry->SetAltruisticDonor(pairs.begin()->second);
    return entry;
}

inline std::shared_ptr<CycleList> MakeList(std::initializer_list<std::shared_ptr<CycleEntry>> entries) {
    return std::make_shared<CycleList>(entries);
}

// A data store whose reference results are set by the test.
class FakeDataStore : public DataStore {
public:
    FakeDataStore() : DataStore(nullptr, nullptr, nullptr, nullptr) {}

    std::shared_ptr<CycleList> GetPairwiseResult() override { return pairwise; }
    int32_t UnboundedUnusedAltruistics() override { return unboundedUnused; }
    int32_t UnboundedSize() override { return unboundedSize; }
    int32_t UnboundedWeight() override { return unboundedWeight; }
    std::shared_ptr<CycleList> GetAllTwoCycles() override { return twoCycles; }

    std::shared_ptr<CycleList> pairwise;
    std::shared_ptr<CycleList> twoCycles;
    int32_t unboundedUnused = 0;
    int32_t unboundedSize = 0;
    int32_t unboundedWeight = 0;
};

#endif
