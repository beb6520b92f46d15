#include <gtest/gtest.h>

#include "frame/Log.h"

namespace {

// Tests write no log unless a test captures it on purpose.
class QuietLog : public ::testing::Environment {
public:
    void SetUp() override { Log::FileName = ""; }
};

const auto* const quietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

}  // namespace
