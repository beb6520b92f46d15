#ifndef KIDNEY_E2E_ROUTE_COMPARISON_H
#define KIDNEY_E2E_ROUTE_COMPARISON_H

// Helpers to solve one pool on both routes (full enumeration and branch and
// price) and compare what they reach, criterion by criterion.

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "E2eHarness.h"

// Settings of config/app_config.json: (key, JSON value as text).
using Settings = std::vector<std::pair<std::string, std::string>>;

// "col_gen_detect" values that force branch and price, and that keep it off.
extern const char* const kForcedColumnGeneration;
extern const char* const kNoColumnGeneration;

// A random JSON pool: pairs 1..n (donor 1000 + i), altruistic donors 2000 + k,
// scores 1 to 100 times scoreScale (the same draws whatever the scale).
std::string GeneratePool(int pairs, int altruists, double density, std::mt19937& random, double scoreScale = 1.0);

// The pool with each score s (a whole number times scale) replaced by one of
// three: s mod 3 + 1, times scale.  Exchanges of the same size then often
// differ in weight by their donors' age terms alone, a few hundred in a
// weight of 1e10 or more.
std::string ThreeScores(const std::string& pool, double scale);

struct Solved {
    RunResult result;
    std::vector<std::pair<std::string, double>> bounds;  // "Bound for iteration NAME is B"
    std::vector<std::string> log;
};

// Branch and price draws its start columns at random.  A comparison runs
// each pool under fixed seeds, so that a failure repeats: kNoSeed runs the
// program itself, which draws from the clock.
constexpr int kNoSeed = -1;

// Runs the pool (written as pool.json, or under poolFile) with the shipped
// run-time files, the settings applied and the log at "debug".  extraFiles
// are written into the working directory first: (relative path, content).
// A seed of 0 or more runs the test copy of the program with its random
// draws starting from that seed.
Solved Solve(const std::string& pool, const Settings& settings, const std::vector<std::string>& args,
             const std::vector<std::pair<std::string, std::string>>& extraFiles = {},
             const std::string& poolFile = "pool.json", int seed = kNoSeed);

// The chosen exchanges of a JSON report share no patient and no donor, keep
// the length limits and appear among the collected cycles (all cycles, on
// full enumeration).
void CheckReport(const std::string& out, int cycleLimit, int chainLimit);

// The pool under the settings by full enumeration and by forced branch and
// price (its draws from the seed): both end normally, with the same bounds,
// both reports keep the weight's bound (ExpectReportKeepsTheWeight), and
// branch and price's JSON report (args ask for one) is a valid answer.
void CompareRoutes(const std::string& pool, const Settings& settings, const std::vector<std::string>& args, int seed,
                   int cycleLimit, int chainLimit);

// Both runs logged the same criteria with the same bounds (1e-9 relative).
void ExpectSameBounds(const Solved& expected, const Solved& actual);

// Where the run logged a bound for the weight criterion, its JSON report's
// weight is that bound, to the report's 15 significant digits: every later
// criterion held the weight's row exactly, not within a share of it.
void ExpectReportKeepsTheWeight(const Solved& run);

// How many pools: KIDNEY_CG_POOLS for a longer run, the given quick sample otherwise.
int PoolCount(int quick = 120);

#endif
