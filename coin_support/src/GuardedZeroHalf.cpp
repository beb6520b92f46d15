#include "coin/GuardedZeroHalf.h"
#include "coin/ValueTolerances.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "CbcModel.hpp"
// After CbcModel.hpp, which declares what it needs.
#include "CbcCutGenerator.hpp"
#include "CoinPackedMatrix.hpp"
#include "OsiSolverInterface.hpp"

namespace {

// The separator's list of cuts, allocated whole at every call (Cgl 0.60:
// 10 million pointers).
constexpr double kCutList = 1e7 * sizeof(void*);
// Beyond the list, twice the estimate below, and this much more for the
// cuts themselves and the library's temporaries.  Measured on the
// heuristic's and the cplex setting's models of 200-pair pools (up to 84,000
// columns, 250 rows): at most 2 MB beside the list, against an estimate of
// 2 to 4 MB.
constexpr double kSpare = 32.0 * 1024 * 1024;

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// What the process has mapped (VmSize) and its data segment (VmData), in
// bytes; false when /proc cannot tell.
bool MappedNow(std::size_t& mapped, std::size_t& data) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return false;
    char line[256];
    unsigned long kB = 0;
    int found = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmSize: %lu kB", &kB) == 1) {
            mapped = kB * 1024;
            ++found;
        } else if (std::sscanf(line, "VmData: %lu kB", &kB) == 1) {
            data = kB * 1024;
            ++found;
        }
    }
    std::fclose(status);
    return found == 2;
}

// The soft limit of a resource; false when there is none.
bool Limit(int resource, std::size_t& bytes) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    bytes = static_cast<std::size_t>(limit.rlim_cur);
    return true;
}

}  // namespace

std::size_t GuardedZeroHalf::AddressSpaceLeft() {
    std::size_t addressLimit = 0;
    std::size_t dataLimit = 0;
    const bool addressLimited = Limit(RLIMIT_AS, addressLimit);
    const bool dataLimited = Limit(RLIMIT_DATA, dataLimit);
    std::size_t left = kUnlimited;
    if (!addressLimited && !dataLimited) return left;
    std::size_t mapped = 0;
    std::size_t data = 0;
    if (!MappedNow(mapped, data)) return 0;  // a limit, and no telling how near it is
    if (addressLimited) left = std::min(left, addressLimit > mapped ? addressLimit - mapped : 0);
    if (dataLimited) left = std::min(left, dataLimit > data ? dataLimit - data : 0);
    return left;
}

std::size_t GuardedZeroHalf::WorkSpace(const OsiSolverInterface& si) {
    const int rows = si.getNumRows();
    const int columns = si.getNumCols();
    const double* x = si.getColSolution();
    const double* lower = si.getColLower();
    const double* upper = si.getColUpper();
    // The separation graph has a node per integer column strictly between
    // its bounds, and one more.
    std::vector<char> between(static_cast<std::size_t>(columns), 0);
    double nodes = 1.0;
    for (int j = 0; j < columns; ++j) {
        if (si.isInteger(j) && kBetweenBounds.less(lower[j], x[j]) && kBetweenBounds.less(x[j], upper[j])) {
            between[static_cast<std::size_t>(j)] = 1;
            nodes += 1.0;
        }
    }
    // Its edges: at most one of each parity per pair of such columns in a
    // row, each weakening the row's other t - 2 columns (6 bytes each), and
    // one per column to the extra node.
    const CoinPackedMatrix* byRow = si.getMatrixByRow();
    double pairs = 0.0;
    double weakening = 0.0;
    for (int i = 0; i < rows; ++i) {
        const CoinBigIndex start = byRow->getVectorStarts()[i];
        const int length = byRow->getVectorLengths()[i];
        double t = 0.0;
        for (CoinBigIndex k = start; k < start + length; ++k) t += between[byRow->getIndices()[k]];
        pairs += t * (t - 1.0) / 2.0;
        weakening += t * (t - 1.0) * 6.0 * t;
    }
    const double edges = std::min(nodes * (nodes - 1.0), 2.0 * pairs + 2.0 * nodes);
    // Two tables of a pointer per pair of nodes, each edge (with its arcs in
    // the shortest-path graph) and its weakening, and arrays over the rows
    // and columns.
    const double estimate =
        8.0 * nodes * nodes + 160.0 * edges + weakening + 64.0 * (static_cast<double>(rows) + columns);
    const double bytes = kCutList + 2.0 * estimate + kSpare;
    return bytes >= static_cast<double>(kUnlimited) ? kUnlimited : static_cast<std::size_t>(bytes);
}

std::size_t GuardedZeroHalf::CopySpace(const OsiSolverInterface& si) {
    // The parity copy of the rows and the columns' bounds and logs; the
    // library's C++ arrays beside them throw std::bad_alloc when they fail.
    const double rows = si.getNumRows();
    const double columns = si.getNumCols();
    const double elements = si.getNumElements();
    return static_cast<std::size_t>(2.0 * (24.0 * rows + 4.0 * elements + 80.0 * columns) + kSpare);
}

void GuardedZeroHalf::refreshSolver(OsiSolverInterface* solver) {
    const std::size_t left = AddressSpaceLeft();
    stale_ = left != kUnlimited && solver != nullptr && solver->getNumRows() > 0 && left < CopySpace(*solver);
    if (!stale_) CglZeroHalf::refreshSolver(solver);
}

void GuardedZeroHalf::generateCuts(const OsiSolverInterface& si, OsiCuts& cs, const CglTreeInfo info) {
    if (stale_) return;
    const std::size_t left = AddressSpaceLeft();
    if (left != kUnlimited && left < WorkSpace(si)) return;  // no cuts this time rather than a crash
    CglZeroHalf::generateCuts(si, cs, info);
}

CglCutGenerator* GuardedZeroHalf::clone() const { return new GuardedZeroHalf(*this); }

int GuardedZeroHalf::ReplaceInDriver(CbcModel* model, int whereFrom) {
    if (model == nullptr || whereFrom != 3) return 0;  // 3: just before branch and bound
    const int count = model->numberCutGenerators();
    for (int i = 0; i < count; ++i) {
        CbcCutGenerator* given = model->cutGenerator(i);
        const auto* zeroHalf = dynamic_cast<const CglZeroHalf*>(given->generator());
        if (zeroHalf == nullptr || dynamic_cast<const GuardedZeroHalf*>(zeroHalf) != nullptr ||
            given->howOften() == -100) {
            continue;
        }
        GuardedZeroHalf guarded;
        static_cast<CglCutGenerator&>(guarded) = *zeroHalf;  // the generator's common settings
        guarded.setFlags(zeroHalf->getFlags());
        model->addCutGenerator(&guarded, given->howOften(), given->cutGeneratorName(), given->normal(),
                               given->atSolution(), given->whenInfeasible(), given->howOftenInSub(), given->whatDepth(),
                               given->whatDepthInSub());
        CbcCutGenerator* added = model->cutGenerator(model->numberCutGenerators() - 1);
        added->setSwitches(given->switches());
        added->setInaccuracy(given->inaccuracy());
        added->setSwitchOffIfLessThan(given->switchOffIfLessThan());
        added->setMaximumTries(given->maximumTries());
        given->setHowOften(-100);  // off
    }
    return 0;
}
