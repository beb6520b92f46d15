/*
 * Builds, in COIN's column-major form, a 0-1 integer programme over a column-generation node's
 * columns. Its rows copy the master's rows, except that each altruistic row is split into an
 * at-most-one row and an at-least-one row. Build reads the master's sense and sizes and takes the
 * node's variables unless a column list was given. It sets the bounds, checks that the node's rows
 * follow the master's order (MasterRows), then fills the matrix in BuildMatrix. BuildMatrix can
 * stop at the search's deadline, leaving Stopped() true and the model incomplete. Cycles() holds
 * one entry per column, the cycle or null for an altruistic column, so callers can map a solution
 * back.
 */
#include "CBCHeuristicModel.h"

#include <limits>
#include <utility>

#include "AbacusAltruisticVariable.h"
#include "AbacusCycleVariable.h"
#include "AbacusKidneyColGenMaster.h"
#include "AbacusKidneyColGenSub.h"
#include "AbacusKidneyConstraint.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "model/KidneyConstraint.h"

// Without a list, the columns are taken afresh from the node at each Build.
CBCHeuristicModel::CBCHeuristicModel(AbacusKidneyColGenSub* subproblem) : subproblem_(subproblem) {}

// With ownList_ set, Build keeps the given columns instead of reading the node's variables.
CBCHeuristicModel::CBCHeuristicModel(AbacusKidneyColGenSub* subproblem, std::vector<const AbaVariable*> columns)
    : subproblem_(subproblem), columns_(std::move(columns)), ownList_(true) {}

void CBCHeuristicModel::Build() {
    KLOG(INFO) << "Starting to build COIN heuristic model.....";
    const AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    maximise_ = master.maximize();
    const Layout layout{master.ParticipantCount(), master.AltruisticCount(),
                        static_cast<int>(master.Constraints().size()), master.Donors().Count()};
    if (!ownList_) {
        columns_.clear();
        // Column i is the node's variable i, in the node's order.
        for (int i = 0; i < subproblem_->nVar(); ++i) columns_.push_back(subproblem_->variable(i));
    }
    SetBounds(layout);
    // Cleared here because BuildMatrix only ever sets it, when the deadline passes.
    stopped_ = false;
    BuildMatrix(layout, MasterRows(layout));
    if (stopped_) {
        KLOG(INFO) << "Building the COIN heuristic model stopped at the search's time limit";
        return;
    }
    KLOG(DEBUG) << "Setting COIN indicies";
    // Every column is integer, and with bounds 0 and 1 from SetBounds every column is binary.
    integerIndices_.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) integerIndices_[i] = static_cast<int>(i);
    KLOG(INFO) << "Finished building COIN heuristic model.....";
}

void CBCHeuristicModel::SetBounds(const Layout& layout) {
    const int p = layout.participants;
    const int a = layout.altruistics;
    // The largest double stands in for an infinite bound on either side.
    const double infinite = std::numeric_limits<double>::max();
    KLOG(DEBUG) << "Setting COIN column bounds";
    columnLower_.assign(columns_.size(), 0.0);
    columnUpper_.assign(columns_.size(), 1.0);

    KLOG(DEBUG) << "Setting COIN row bounds";
    // By default a row is at most 1 with no lower bound, which is what the patient and donor rows
    // keep: a participant lies in at most one chosen column.
    rowLower_.assign(static_cast<std::size_t>(layout.Rows()), -infinite);
    rowUpper_.assign(static_cast<std::size_t>(layout.Rows()), 1.0);
    // Altruistic donor k gets row p+2k, at most 1, and row p+2k+1, at least 1, so exactly one of
    // its columns is chosen; with p=3, k=1 these are rows 5 and 6.
    for (int k = 0; k < a; ++k) {
        rowLower_[static_cast<std::size_t>(p + 2 * k)] = 0.0;
        rowLower_[static_cast<std::size_t>(p + 2 * k + 1)] = 1.0;
        rowUpper_[static_cast<std::size_t>(p + 2 * k + 1)] = infinite;
    }
    const AbacusKidneyColGenMaster& master = *subproblem_->KidneyMaster();
    // Criterion j sits at row p+2a+j: a GEQ row spans [bound, infinite], any other row keeps
    // -infinite below and takes the bound above.
    for (int j = 0; j < layout.criteria; ++j) {
        const auto& row = master.Constraints()[static_cast<std::size_t>(j)];
        const std::size_t r = static_cast<std::size_t>(p + 2 * a + j);
        if (row->Op() == KidneyConstraint::GEQ) {
            rowLower_[r] = row->Bound();
            rowUpper_[r] = infinite;
        } else {
            rowUpper_[r] = row->Bound();
        }
    }
}

// Returns the node's rows in the node's order, for asking each variable for its non-zeros, and
// throws on any row whose class or position breaks the expected layout.
std::vector<AbaConstraint*> CBCHeuristicModel::MasterRows(const Layout& layout) const {
    const int p = layout.participants;
    const int a = layout.altruistics;
    const int c = layout.criteria;
    KLOG(DEBUG) << "Creating COIN matrix";
    // The node's rows must be the master's, in its order: patients,
    // altruistic donors, earlier criteria, donors.
    const auto expectedType = [&](int r) {
        // With p=3, a=2, c=1, rows 0-2 are patients, 3-4 altruistic, 5 dynamic and 6 onwards
        // donors.
        if (r < p) return AbacusConstraintType::PATIENT;
        if (r < p + a) return AbacusConstraintType::ALTRUISTIC;
        return r < p + a + c ? AbacusConstraintType::DYNAMIC : AbacusConstraintType::DONOR;
    };
    std::vector<AbaConstraint*> masterRows;
    for (int i = 0; i < subproblem_->nCon(); ++i) {
        const auto* row = dynamic_cast<const AbacusKidneyConstraint*>(subproblem_->constraint(i));
        // A node with more rows than patients, altruistics, criteria and donors together is
        // rejected as well.
        if (row == nullptr || i >= p + a + c + layout.donors || row->Type() != expectedType(i)) {
            throw KidneyException("Unknown constraint type in CBC heuristic");
        }
        masterRows.push_back(subproblem_->constraint(i));
    }
    return masterRows;
}

void CBCHeuristicModel::BuildMatrix(const Layout& layout, const std::vector<AbaConstraint*>& masterRows) {
    const int p = layout.participants;
    const int a = layout.altruistics;
    // A master row r is row r here, except that each altruistic row becomes
    // two (at most one, at least one) and the rows after them move.
    const auto place = [&](int r, std::vector<int>& index, std::vector<double>& value, double v) {
        if (r < p) {
            index.push_back(r);
            value.push_back(v);
        } else if (r < p + a) {
            index.push_back(p + 2 * (r - p));
            value.push_back(v);
            index.push_back(p + 2 * (r - p) + 1);
            value.push_back(v);
        } else {
            index.push_back(r + a);
            value.push_back(v);
        }
    };
    const int columns = static_cast<int>(columns_.size());
    // starts opens with 0 and gets each column's end offset appended, so column i spans starts[i]
    // to starts[i+1].
    std::vector<CoinBigIndex> starts{0};
    std::vector<int> index;
    std::vector<double> elements;
    std::vector<int> nzIndex;
    std::vector<double> nzValue;
    cycles_.clear();
    objectiveCoefficients_.clear();
    const Deadline deadline = subproblem_->KidneyMaster()->timeEnd();
    std::uint32_t steps = 0;
    for (int i = 0; i < columns; ++i) {
        // Checked once per column, so a large build notices the search's time limit between
        // columns.
        if (deadline.Check(steps)) {
            stopped_ = true;
            // Build sees stopped_ and returns before setting the integer indices.
            return;
        }
        const AbaVariable* var = columns_[static_cast<std::size_t>(i)];
        if (const auto* cycle = dynamic_cast<const AbacusCycleVariable*>(var)) {
            cycles_.push_back(cycle->Cycle());
            // A column the master would not admit keeps its place (callers
            // index the columns) but is never chosen.
            if (!subproblem_->KidneyMaster()->Admits(*cycle->Cycle())) columnUpper_[static_cast<std::size_t>(i)] = 0.0;
        } else if (dynamic_cast<const AbacusAltruisticVariable*>(var)) {
            // The null entry keeps Cycles() aligned with the columns for the altruistic column.
            cycles_.push_back(nullptr);
        } else {
            throw KidneyException("Unknown variable type in CBC heuristic");
        }
        // Every non-zero, negative ones included: the answer must meet every
        // earlier criterion's row.
        var->nonZeros(masterRows, nzIndex, nzValue);
        for (std::size_t k = 0; k < nzIndex.size(); ++k) place(nzIndex[k], index, elements, nzValue[k]);
        starts.push_back(static_cast<CoinBigIndex>(index.size()));
        objectiveCoefficients_.push_back(var->obj());
    }
    std::vector<int> lengths;
    // Each column's length is the difference between consecutive starts.
    for (int i = 0; i < columns; ++i) lengths.push_back(static_cast<int>(starts[i + 1] - starts[i]));
    // The leading true makes the matrix column-ordered, matching starts, lengths and index.
    matrix_ = CoinPackedMatrix(true, layout.Rows(), columns, static_cast<CoinBigIndex>(index.size()), elements.data(),
                               index.data(), starts.data(), lengths.data());
}
