#ifndef KIDNEY_APP_CONFIG_H
#define KIDNEY_APP_CONFIG_H

#include <json/json.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "frame/ColGenDetectorData.h"
#include "frame/Log.h"
#include "frame/RandomSeederContext.h"

class AlgorithmContext;
class DisplayContext;

// The values of "config/app_config.json", each with its default.  Read once
// at start-up; every failure raises a KidneyException whose message the entry
// point shows as "ERROR: <message>" ("Problem reading app config file <path>:
// <reason>" when a read of the file fails), except memory running out
// (std::bad_alloc).
class AppConfig {
public:
    explicit AppConfig(const std::string& path);
    virtual ~AppConfig() = default;
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    virtual std::string GetSolver() const { return solver_; }
    virtual LogLevel GetLogLevel() const { return logLevel_; }
    virtual std::string GetLogFile() const { return logFile_; }
    virtual int64_t GetMaxRunTimeSecs() const { return maxRunTimeSecs_; }
    virtual int64_t GetMaxHeuristicTimeSecs() const { return maxHeuristicTimeSecs_; }
    virtual std::string GetMaxColGenIterationTime() const { return maxColGenIterationTime_; }
    virtual int32_t GetPricingSteps() const { return pricingSteps_; }
    virtual int32_t GetFarkasPricingSteps() const { return farkasPricingSteps_; }
    virtual void SetTemplatesDir(std::string dir) { templatesDir_ = std::move(dir); }
    virtual std::string GetTemplatesDir() const { return templatesDir_; }
    virtual void SetConstraintsDir(std::string dir) { constraintsDir_ = std::move(dir); }
    virtual std::string GetConstraintsDir() const { return constraintsDir_; }
    virtual std::string GetOptimal() const { return optimal_; }
    virtual std::shared_ptr<RandomSeederContext> GetRandomSeederContext() const { return randomSeederContext_; }
    virtual bool GetAbacusLogging() const { return abacusLogging_; }
    virtual bool GetAbacusPrintLp() const { return abacusPrintLp_; }

    int32_t GetStrongBranchingCandidates() const { return strongBranchingCandidates_; }
    std::shared_ptr<ColGenDetectorData> GetColGenDetectorData() const { return colGenDetectorData_; }

    // Copies the algorithm settings into the context; the solver name is
    // checked here.  The context shares the seeder table and thresholds.
    void FillAlgorithmContext(std::shared_ptr<AlgorithmContext> context) const;
    void FillDisplayContext(std::shared_ptr<DisplayContext> display) const;

    static LogLevel ParseLogLevel(const std::string& name);

private:
    void Parse(std::istream& in);
    void ReadKeys(const Json::Value& root);
    std::shared_ptr<RandomSeederContext> ReadRandomSeedLimits(const Json::Value& value) const;
    void ReadColGenDetect(const Json::Value& value);

    LogLevel logLevel_ = LogLevel::INFO;
    std::string logFile_ = "kidney_log.txt";
    std::string templatesDir_ = "templates";
    std::string constraintsDir_ = "constraints";
    std::string optimal_ = "quick_effective:size:pairwise:backarc:weight";
    int64_t maxRunTimeSecs_ = 0;
    std::shared_ptr<RandomSeederContext> randomSeederContext_;
    int64_t maxHeuristicTimeSecs_ = 180;
    bool abacusLogging_ = false;
    bool abacusPrintLp_ = false;
    std::string solver_ = "coin";
    int32_t pricingSteps_ = 100;
    int32_t farkasPricingSteps_ = 100;
    int32_t strongBranchingCandidates_ = 0;
    std::string maxColGenIterationTime_ = "00:30:00";
    std::shared_ptr<ColGenDetectorData> colGenDetectorData_;
};

#endif
