#ifndef KIDNEY_ALGORITHM_CONTEXT_H
#define KIDNEY_ALGORITHM_CONTEXT_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "frame/ColGenDetectorData.h"
#include "frame/RandomSeederContext.h"

// The run settings every algorithm receives.  Made from the command line,
// completed from the configuration, then shared; only the column-generation
// detection changes it during a run.
class AlgorithmContext {
public:
    // The numbers below are fixed: never renumber.
    enum RunType : int { PAIRS = 0, OPTIMAL = 1, MAXCARD = 2, CUSTOM = 3 };
    enum SolverType : int { COIN = 0, CPLEX = 1, GUROBI = 2 };
    enum DisplayType : int { PELTOV1 = 0, PELTOV2 = 1 };  // report version: the templates' subdirectory
    enum DisplayFormat : int { XML = 0, JSON = 1 };       // report format

    // The weight file of a run, relative to the working directory.
    static constexpr const char* kWeightFile = "config/weight.json";

    AlgorithmContext();
    virtual ~AlgorithmContext() = default;
    AlgorithmContext(const AlgorithmContext&) = delete;
    AlgorithmContext& operator=(const AlgorithmContext&) = delete;

    virtual RunType GetRunType() const { return runType_; }
    // 0 (no chains) to 5; anything else raises.
    virtual void SetAltruisticChainLength(int32_t length);
    virtual int32_t GetAltruisticChainLength() const { return chainLength_; }
    // An empty name keeps the solver; an unknown one raises.
    virtual void SetSolverFromString(const std::string& name);
    virtual void SetSolver(SolverType solver) { solver_ = solver; }
    virtual SolverType GetSolver() const { return solver_; }
    virtual std::string GetSolverName() const;
    virtual void SetWeightFile(const std::string& path) { weightFile_ = path; }
    virtual std::string GetWeightFile() const { return weightFile_; }
    virtual void SetDisplayTypeFromString(const std::string& name);
    virtual void SetDisplayType(DisplayType type) { displayType_ = type; }
    virtual DisplayType GetDisplayType() const { return displayType_; }
    virtual std::string GetDisplayTypeName() const;
    virtual void SetDisplayFormatFromString(const std::string& name);
    virtual std::string GetDisplayFormatName() const;
    virtual void SetMaxCycleSize(int32_t size) { maxCycleSize_ = size; }
    virtual int32_t GetMaxCycleSize() const { return maxCycleSize_; }
    virtual void SetOptimal(const std::string& optimal) { optimal_ = optimal; }
    virtual std::string GetOptimal() const { return optimal_; }
    virtual void SetConstraintsDir(const std::string& dir) { constraintsDir_ = dir; }
    virtual std::string GetConstraintsDir() const { return constraintsDir_; }
    virtual void SetMaxRandomSeeds(int32_t seeds) { maxRandomSeeds_ = seeds; }
    virtual int32_t GetMaxRandomSeeds() const { return maxRandomSeeds_; }
    virtual bool GetUseColumnGeneration() const { return useColumnGeneration_; }
    virtual void SetUseColumnGeneration(bool use) { useColumnGeneration_ = use; }
    virtual void SetSeeders(const std::string& seeders) { seeders_ = seeders; }
    virtual std::string GetSeeders() const { return seeders_; }
    virtual void SetRandomSeederContext(std::shared_ptr<RandomSeederContext> context) {
        randomSeederContext_ = std::move(context);
    }
    virtual std::shared_ptr<RandomSeederContext> GetRandomSeederContext() const { return randomSeederContext_; }
    void SetColGenDetectorData(std::shared_ptr<ColGenDetectorData> data) { colGenDetectorData = std::move(data); }

    // Read directly by their users.
    int32_t pricingSteps = 1;
    int32_t farkasPricingSteps = 1;
    int32_t strongBranchingCandidates = 0;
    int32_t fixedRandomSeedCount = -1;  // -1: the seeder table decides
    bool abacusLogging = false;
    bool abacusPrintLp = false;
    // 0 switches the primal heuristic off; filled with the low 32 bits of the
    // configured 64-bit value.
    int32_t maxHeuristicTimeSecs = 120;
    std::string maxColGenIterationTime = "00:00:00";  // "00:00:00": no limit
    std::shared_ptr<ColGenDetectorData> colGenDetectorData;

private:
    int32_t chainLength_ = 0;
    int32_t maxRandomSeeds_ = 400000;
    RunType runType_ = OPTIMAL;
    SolverType solver_ = COIN;
    DisplayType displayType_ = PELTOV1;
    DisplayFormat displayFormat_ = JSON;
    std::string weightFile_ = kWeightFile;
    std::string optimal_ = "quick_effective:size:pairwise:backarc:weight";
    std::string constraintsDir_ = "constraints";
    std::string seeders_ = "last_result:multi:random";
    int32_t maxCycleSize_ = 3;
    std::shared_ptr<RandomSeederContext> randomSeederContext_;
    bool useColumnGeneration_ = false;

    std::unordered_map<std::string, int> solverByName_;
    std::unordered_map<int, std::string> solverNames_;
    std::unordered_map<std::string, int> displayTypeByName_;
    std::unordered_map<int, std::string> displayTypeNames_;
    std::unordered_map<std::string, int> displayFormatByName_;
    std::unordered_map<int, std::string> displayFormatNames_;
};

#endif
