// The zero-half separator allocates an 80 MB list at every call without
// checking it: under a memory limit that leaves less, the guarded generator
// separates nothing instead of crashing, and without a limit it separates
// as the library's own.  Cbc's standard driver runs the guarded one too.
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CbcModel.hpp"
// After CbcModel.hpp, which declares what it needs.
#include "CbcCutGenerator.hpp"
#include "CbcSolver.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"
#include "OsiCuts.hpp"
#include "coin/CoinQuiet.h"
#include "coin/GuardedZeroHalf.h"
#include "coin/StdoutSilencer.h"

namespace {

// The largest-weight set of nodes of a small graph, no two adjacent, as a
// 0/1 programme: one row per edge.  Its relaxation takes 1/2 on the
// triangles {0, 2, 6} and {2, 3, 6} and the 5-hole 2-3-5-7-6, which
// zero-half cuts close (sum at most 1, at most 2).
const int kEdges[][2] = {{3, 6}, {5, 7}, {3, 5}, {2, 6}, {1, 9}, {2, 7},
                         {0, 9}, {0, 6}, {1, 8}, {7, 9}, {0, 2}, {2, 3}};
const double kWeights[] = {1.29, 1.02, 1.22, 1.58, 1.69, 1.67, 1.93, 1.56, 1.11, 1.42};
constexpr int kNodes = 10;

OsiClpSolverInterface StableSets() {
    CoinPackedMatrix matrix(false, 0, 0);
    matrix.setDimensions(0, kNodes);
    const double ones[] = {1.0, 1.0};
    for (const auto& edge : kEdges) matrix.appendRow(2, edge, ones);
    const int rows = matrix.getNumRows();
    const std::vector<double> lower(kNodes, 0.0), upper(kNodes, 1.0);
    const std::vector<double> rowLower(rows, -COIN_DBL_MAX), rowUpper(rows, 1.0);
    OsiClpSolverInterface solver;
    CoinQuiet::Silence(solver);
    solver.loadProblem(matrix, lower.data(), upper.data(), kWeights, rowLower.data(), rowUpper.data());
    for (int j = 0; j < kNodes; ++j) solver.setInteger(j);
    solver.setObjSense(-1.0);
    solver.initialSolve();
    return solver;
}

// The optimum by trying every set.
double BestStableSet() {
    double best = 0.0;
    for (unsigned set = 0; set < (1u << kNodes); ++set) {
        bool stable = true;
        for (const auto& edge : kEdges) stable = stable && !((set >> edge[0]) & (set >> edge[1]) & 1u);
        if (!stable) continue;
        double weight = 0.0;
        for (int j = 0; j < kNodes; ++j) weight += ((set >> j) & 1u) ? kWeights[j] : 0.0;
        best = std::max(best, weight);
    }
    return best;
}

int CutsOf(CglZeroHalf& generator, OsiClpSolverInterface& solver) {
    generator.refreshSolver(&solver);
    OsiCuts cuts;
    generator.generateCuts(solver, cuts);
    return cuts.sizeRowCuts();
}

[[maybe_unused]] std::size_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::size_t kB = 0;
            status >> kB;
            return kB * 1024;
        }
    }
    return 0;
}

TEST(GuardedZeroHalfTest, SeparatesAsTheLibraryDoesWithoutALimit) {
    OsiClpSolverInterface solver = StableSets();
    CglZeroHalf plain;
    GuardedZeroHalf guarded;
    const int found = CutsOf(plain, solver);
    EXPECT_GE(found, 3);
    EXPECT_EQ(CutsOf(guarded, solver), found);
}

// What a child process exits with when the separator ran and found the
// cuts: not 0, which is what the separator's own exit on a failed
// allocation gives.
constexpr int kSeparated = 10;

// In a child process: the separator's estimated work space left, and 4 MB
// for what the process maps meanwhile.  The guarded generator runs the
// separator there, which needs all of it.
[[noreturn, maybe_unused]] void SeparateInItsEstimate(OsiClpSolverInterface& solver) {
    GuardedZeroHalf guarded;
    guarded.refreshSolver(&solver);
    rlimit limit{};
    limit.rlim_cur = MappedBytes() + GuardedZeroHalf::WorkSpace(solver) + (std::size_t{4} << 20);
    limit.rlim_max = RLIM_INFINITY;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    OsiCuts cuts;
    guarded.generateCuts(solver, cuts);
    std::_Exit(cuts.sizeRowCuts() >= 3 ? kSeparated : 3);
}

// In a child process: 40 MB left, less than the separator's list; exits 0
// when the guarded generator returns without cuts.
[[noreturn, maybe_unused]] void SeparateUnderATightLimit(OsiClpSolverInterface& solver) {
    GuardedZeroHalf guarded;
    guarded.refreshSolver(&solver);
    rlimit limit{};
    limit.rlim_cur = MappedBytes() + (std::size_t{40} << 20);
    limit.rlim_max = RLIM_INFINITY;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    // The limit bites: the list would not fit.
    if (std::calloc(10000000, sizeof(void*)) != nullptr) std::_Exit(3);
    if (GuardedZeroHalf::AddressSpaceLeft() >= GuardedZeroHalf::WorkSpace(solver)) std::_Exit(4);
    OsiCuts cuts;
    guarded.generateCuts(solver, cuts);
    std::_Exit(cuts.sizeRowCuts() == 0 ? 0 : 5);
}

// In a child process: a model given while 16 MB are left is not copied, and
// the generator, which still holds the copy of the model before, separates
// nothing until it is given one again with room; exits 0 when so.
[[noreturn, maybe_unused]] void CopyUnderATightLimit(OsiClpSolverInterface& solver) {
    GuardedZeroHalf guarded;
    guarded.refreshSolver(&solver);
    rlimit limit{};
    limit.rlim_cur = MappedBytes() + (std::size_t{16} << 20);
    limit.rlim_max = RLIM_INFINITY;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    guarded.refreshSolver(&solver);
    limit.rlim_cur = RLIM_INFINITY;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    OsiCuts stale;
    guarded.generateCuts(solver, stale);
    if (stale.sizeRowCuts() != 0) std::_Exit(3);
    guarded.refreshSolver(&solver);
    OsiCuts fresh;
    guarded.generateCuts(solver, fresh);
    std::_Exit(fresh.sizeRowCuts() >= 3 ? 0 : 4);
}

// Its estimate covers the list and the work space of this model: with that
// much left the separator runs and ends as without a limit.
TEST(GuardedZeroHalfTest, UnderALimitThatLeavesItsEstimateItSeparates) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    OsiClpSolverInterface solver = StableSets();
    EXPECT_EXIT(SeparateInItsEstimate(solver), ::testing::ExitedWithCode(kSeparated), "");
#endif
}

TEST(GuardedZeroHalfTest, UnderALimitThatLeavesTooLittleItSeparatesNothingAndTheProcessLives) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
    OsiClpSolverInterface solver = StableSets();
    EXPECT_EXIT(SeparateUnderATightLimit(solver), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(CopyUnderATightLimit(solver), ::testing::ExitedWithCode(0), "");
#endif
}

// Which zero-half generators Cbc's standard driver entered.
struct Entered {
    int guarded = 0;
    int plain = 0;
};
Entered entered;

int ReplaceAndWatch(CbcModel* model, int whereFrom) {
    GuardedZeroHalf::ReplaceInDriver(model, whereFrom);
    if (whereFrom == 4) {  // just after branch and bound
        for (int i = 0; i < model->numberCutGenerators(); ++i) {
            const CbcCutGenerator* generator = model->cutGenerator(i);
            if (dynamic_cast<const GuardedZeroHalf*>(generator->generator())) {
                entered.guarded += generator->numberTimesEntered();
            } else if (dynamic_cast<const CglZeroHalf*>(generator->generator())) {
                entered.plain += generator->numberTimesEntered();
            }
        }
    }
    return 0;
}

TEST(GuardedZeroHalfTest, TheStandardDriverRunsTheGuardedGeneratorInPlaceOfItsOwn) {
    OsiClpSolverInterface solver = StableSets();
    CbcModel cbc(solver);
    CbcSolverUsefulData data;
    data.noPrinting_ = true;
    data.useSignalHandler_ = false;
    const char* argv[] = {
        "kidney_exchange", "-log", "0",     "-slog", "0",      "-preprocess", "off", "-heuristics", "off",
        "-cuts",           "off",  "-zero", "on",    "-solve", "-quit"};
    entered = Entered();
    {
        StdoutSilencer quiet;
        CbcMain0(cbc, data);
        CoinQuiet::Silence(cbc);
        CbcMain1(static_cast<int>(sizeof argv / sizeof argv[0]), argv, cbc, ReplaceAndWatch, data);
    }
    ASSERT_NE(cbc.bestSolution(), nullptr);
    EXPECT_NEAR(cbc.getObjValue(), BestStableSet(), 1e-9);
    EXPECT_GT(entered.guarded, 0);
    EXPECT_EQ(entered.plain, 0);
}

}  // namespace
