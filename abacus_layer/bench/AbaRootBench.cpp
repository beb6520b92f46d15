// Root linear programme of a set-packing problem shaped like a 1,000-pair
// pool, reached by column generation against Clp solving the full programme.
//
//   AbaRootBench [ROWS [COLUMNS [SEED]]]     (defaults 1000, 1000000, 1)
//
// Column generation starts from 1,000 columns and takes the 100 best
// reduced costs of the candidate list per pricing call.  Prints the wall
// time of both, the value, the number of re-solves and the time per re-solve.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "AbaConstraint.h"
#include "AbaMaster.h"
#include "AbaSub.h"
#include "AbaVariable.h"
#include "CoinPackedMatrix.hpp"
#include "OsiClpSolverInterface.hpp"

namespace {

// Candidate columns in compressed-column form: column j covers the rows row[start[j]] up to
// row[start[j+1]-1], so start holds one more entry than obj, and obj[j] is that column's profit.
struct Candidates {
    std::vector<int> start, row;
    std::vector<double> obj;
    int size() const { return static_cast<int>(obj.size()); }
};

class Row : public AbaConstraint {
public:
    // Each row caps the sum of the columns covering it at 1. Column::coeff compares index against
    // the row numbers held in Candidates.
    Row(AbaMaster* m, int i) : AbaConstraint(m, nullptr, AbaCSense::Less, 1.0, false, false, true), index(i) {}
    double coeff(const AbaVariable*) const override { return 0.0; }  // columns answer for themselves
    int index;
};

class Column : public AbaVariable {
public:
    // Only a reference to the candidate list is kept, so c must outlive every Column. The profit
    // comes from obj[j], the bounds are 0 and 1, and the column is a dynamic binary.
    Column(AbaMaster* m, const Candidates& c, int j)
        : AbaVariable(m, nullptr, true, false, c.obj[static_cast<std::size_t>(j)], 0.0, 1.0, AbaVarType::Binary),
          c(c),
          j(j) {}
    // Scans column j's two or three entries for the row's index. The cast assumes every row handed
    // in is a Row.
    double coeff(const AbaConstraint* con) const override {
        const int i = static_cast<const Row*>(con)->index;
        for (int k = c.start[static_cast<std::size_t>(j)]; k < c.start[static_cast<std::size_t>(j) + 1]; ++k) {
            if (c.row[static_cast<std::size_t>(k)] == i) return 1.0;
        }
        return 0.0;
    }
    // The row list is ignored and column j's row numbers are answered directly, sorted ascending.
    // This is right only because initializeOptimization pushes Row i at position i, so positions
    // and indices agree.
    void nonZeros(const std::vector<AbaConstraint*>&, std::vector<int>& index,
                  std::vector<double>& value) const override {
        index.assign(c.row.begin() + c.start[static_cast<std::size_t>(j)],
                     c.row.begin() + c.start[static_cast<std::size_t>(j) + 1]);
        std::sort(index.begin(), index.end());
        value.assign(index.size(), 1.0);
    }
    const Candidates& c;
    int j;
};

class Master : public AbaMaster {
public:
    Master(int rows, const Candidates& c) : AbaMaster("bench", false, true, AbaOptSense::Max), rows(rows), c(c) {}
    int rows;
    const Candidates& c;
    // pricingSeconds sums the time spent inside Sub::pricing. rootValue is the programme's value
    // at the latest pricing call; once no column comes back, that is the converged root value.
    double pricingSeconds = 0.0;
    double rootValue = 0.0;

protected:
    // Rows are pushed in index order, which nonZeros relies on. The start columns are the first
    // 1,000 candidates, or all of them when fewer exist: with 500 candidates, 500 columns.
    void initializeOptimization() override {
        AbaBuffer<AbaConstraint> cons(rows);
        for (int i = 0; i < rows; ++i) cons.push(new Row(this, i));
        AbaBuffer<AbaVariable> vars(1000);
        for (int j = 0; j < std::min(1000, c.size()); ++j) vars.push(new Column(this, c, j));
        initializePools(cons, vars, 0, 0, false);
    }
    AbaSub* firstSub() override;
};

class Sub : public AbaSub {
public:
    explicit Sub(Master* m) : AbaSub(m, 0.0, 50.0, 0.0, true), m_(m) {}

protected:
    // Prices every candidate against the current duals: rc = obj - sum of y over the rows it
    // covers. For example, obj 25.3 with covered duals 10 and 12 gives rc 3.3, which is kept.
    // Storing -rc makes the ascending partial sort put the largest reduced costs first.
    int pricing() override {
        const auto start = std::chrono::steady_clock::now();
        m_->rootValue = lpValue();
        std::vector<double> y(static_cast<std::size_t>(nCon()));
        for (int i = 0; i < nCon(); ++i) y[static_cast<std::size_t>(i)] = yVal(i);
        std::vector<std::pair<double, int>> best;
        for (int j = 0; j < m_->c.size(); ++j) {
            double rc = m_->c.obj[static_cast<std::size_t>(j)];
            for (int k = m_->c.start[static_cast<std::size_t>(j)]; k < m_->c.start[static_cast<std::size_t>(j) + 1];
                 ++k) {
                rc -= y[static_cast<std::size_t>(m_->c.row[static_cast<std::size_t>(k)])];
            }
            if (rc > 1e-7) best.emplace_back(-rc, j);
        }
        // Only the first n entries are sorted, where n is at most 100 and best holds only reduced
        // costs above 1e-7.
        const std::size_t n = std::min<std::size_t>(100, best.size());
        std::partial_sort(best.begin(), best.begin() + static_cast<long>(n), best.end());
        AbaBuffer<AbaVariable> buffer(static_cast<int>(n));
        for (std::size_t k = 0; k < n; ++k) {
            // A candidate that is already active is deleted here rather than handed on. The count
            // returned is what addVars activated; 0 ends the root's column generation.
            auto* var = new Column(m_, m_->c, best[k].second);
            if (isActive(*var)) {
                delete var;
                continue;
            }
            buffer.push(var);
        }
        const int added = addVars(buffer);
        m_->pricingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return added;
    }
    // Answering 1 fathoms the root without branching, so generateSon is not reached.
    int generateBranchRules(std::vector<AbaBranchRule>&) override { return 1; }  // the root only
    AbaSub* generateSon(const AbaBranchRule&) override { return nullptr; }
    Master* m_;
};

AbaSub* Master::firstSub() { return new Sub(this); }

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    // std::atoi gives 0 for text that is not a number.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 1000000;
    std::mt19937 random(static_cast<unsigned>(argc > 3 ? std::atoi(argv[3]) : 1));
    Candidates c;
    c.start.push_back(0);
    for (int j = 0; j < columns; ++j) {
        // Each candidate covers 2 or 3 distinct rows, redrawing a row already picked. The redraw
        // loop can end only when rows is at least size.
        const int size = 2 + static_cast<int>(random() % 2);
        int picked[3];
        for (int k = 0; k < size; ++k) {
            int r;
            do {
                r = static_cast<int>(random() % static_cast<unsigned>(rows));
            } while (std::find(picked, picked + k, r) != picked + k);
            picked[k] = r;
            c.row.push_back(r);
        }
        c.start.push_back(static_cast<int>(c.row.size()));
        // Profit is 10 per covered row plus 0.00 to 9.99: a draw of size 3 with remainder 437
        // gives 34.37.
        c.obj.push_back(static_cast<double>(size) * 10.0 + static_cast<double>(random() % 1000) / 100.0);
    }

    // The timing includes building the master as well as optimize().
    auto start = std::chrono::steady_clock::now();
    Master master(rows, c);
    const AbaMaster::Status status = master.optimize();
    const double cgSeconds = seconds(start);
    const double cgValue = master.rootValue;

    start = std::chrono::steady_clock::now();
    // Builds the full programme from the same arrays: all coefficients are 1, the rows have no
    // lower bound and an upper bound of 1, the columns lie between 0 and 1, and sense -1
    // maximises. The time covers both the load and the solve.
    std::vector<double> elements(c.row.size(), 1.0);
    std::vector<int> lengths;
    for (int j = 0; j < columns; ++j) {
        lengths.push_back(c.start[static_cast<std::size_t>(j) + 1] - c.start[static_cast<std::size_t>(j)]);
    }
    CoinPackedMatrix matrix(true, rows, columns, static_cast<CoinBigIndex>(c.row.size()), elements.data(), c.row.data(),
                            c.start.data(), lengths.data());
    std::vector<double> lo(static_cast<std::size_t>(columns), 0.0), up(static_cast<std::size_t>(columns), 1.0);
    std::vector<double> rlo(static_cast<std::size_t>(rows), -COIN_DBL_MAX), rup(static_cast<std::size_t>(rows), 1.0);
    OsiClpSolverInterface full;
    full.messageHandler()->setLogLevel(0);
    full.loadProblem(matrix, lo.data(), up.data(), c.obj.data(), rlo.data(), rup.data());
    full.setObjSense(-1.0);
    full.initialSolve();
    const double fullSeconds = seconds(start);

    std::printf("rows %d, candidate columns %d\n", rows, columns);
    // std::max(1, nLp) keeps the per-solve division defined when no programme was solved.
    std::printf(
        "column generation: %s, value %.6f, %.2f s wall (pricing %.2f s), %d LP solves, %.4f s per solve "
        "(%ld simplex iterations), %d columns\n",
        status == AbaMaster::Status::Error ? "failed" : "root converged", cgValue, cgSeconds, master.pricingSeconds,
        master.nLp(), master.lpSeconds() / std::max(1, master.nLp()), master.lpIterations(), master.nVarPool());
    std::printf("full LP: %s, value %.6f, %.2f s wall (load and solve), %d simplex iterations\n",
                full.isProvenOptimal() ? "optimal" : "not optimal", full.getObjValue(), fullSeconds,
                full.getIterationCount());
    return 0;
}
