#ifndef KIDNEY_REPORT_TEST_SUPPORT_H
#define KIDNEY_REPORT_TEST_SUPPORT_H

// Hand-made pools, results and strategies for the report tests, and readers
// that turn every layout of the report back into one comparable summary.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cycles/AllCyclesList.h"
#include "cycles/CycleEntry.h"
#include "cycles/CycleList.h"
#include "frame/DisplayContext.h"
#include "algorithm/ExchangeAlgorithm.h"
#include "input/IdMapperManager.h"

namespace report_test {

// External ids of the test pool.  Patients 7, 9, 11, 13, 15 are internal
// patients 0 to 4, their donors 70, 90, 110, 130, 150 internal donors 0 to 4.
// The altruistic donors 500 and 501 (internal donors 5 and 6) stand among the
// patients as the nodes 2147483647 and 2147483646 (internal patients 5, 6).
std::shared_ptr<IdMapperManager> MakeIds(bool withAltruisticDonors);

// An entry over (participant, donor) pairs in path order, internal ids.
// Every transplant gets TB 1/3, DIF 20 and S 0.1, except a chain's dummy
// transplant back into its altruistic node, which gets 0 for all three.
std::shared_ptr<CycleEntry> MakeEntry(int id, const std::vector<std::pair<int, int>>& path, double weight,
                                      int altruisticDonor = -1);

std::shared_ptr<DisplayContext> MakeDisplay(const std::string& version, const std::string& format, int maxCycleSize,
                                            int chainLength, std::shared_ptr<IdMapperManager> ids);

// A solver whose result is given.
class FixedResultAlgorithm : public ExchangeAlgorithm {
public:
    FixedResultAlgorithm(std::string name, const CycleList& result) : name_(std::move(name)) {
        for (const auto& entry : result) {
            InternalResult()->push_back(entry);
        }
    }
    std::string Name() const override { return name_; }
    void Run() override {}

private:
    std::string name_;
};

// What TemplateModel asks of the run's cycle strategy.
struct FakeCycleStrategy {
    std::shared_ptr<AllCyclesList> allCycles;  // empty: never enumerated
    bool solved = false;

    bool HasAllCycles() const { return allCycles != nullptr; }
    std::shared_ptr<AllCyclesList> GetAllCycles() const { return allCycles; }
    bool IsSolved() const { return solved; }
    // The solution's entries, then their alternatives.
    void ExpandCycles(const std::shared_ptr<CycleList>& solution, const std::shared_ptr<AllCyclesList>& list) const;
};

// One report read back.  Numbers keep the text they have in the report;
// optional values that are absent read as "".
struct Pair {
    std::string patient, donor, backarc, tb, dif, s;
    bool altruistic = false;
    bool operator==(const Pair& o) const {
        return patient == o.patient && donor == o.donor && backarc == o.backarc && tb == o.tb && dif == o.dif &&
               s == o.s && altruistic == o.altruistic;
    }
};
struct Cycle {
    std::string id, weight, backarcs;
    bool chain = false;
    std::vector<std::string> alternatives;
    std::vector<std::pair<std::string, std::vector<std::string>>> embedded;  // size, ids
    std::vector<Pair> pairs;
    bool operator==(const Cycle& o) const {
        return id == o.id && weight == o.weight && backarcs == o.backarcs && chain == o.chain &&
               alternatives == o.alternatives && embedded == o.embedded && pairs == o.pairs;
    }
};
struct Result {
    std::string description, weight, total, twoWays, threeWays;
    std::vector<std::pair<std::string, std::string>> sizes;  // word, count
    std::vector<std::string> chosen, unused;
    bool operator==(const Result& o) const {
        return description == o.description && weight == o.weight && total == o.total && twoWays == o.twoWays &&
               threeWays == o.threeWays && sizes == o.sizes && chosen == o.chosen && unused == o.unused;
    }
};
struct Report {
    std::string algorithm;
    std::vector<Result> results;
    bool hasAll = false, hasCollected = false;
    std::vector<Cycle> all, collected;
    bool operator==(const Report& o) const {
        return algorithm == o.algorithm && results == o.results && hasAll == o.hasAll &&
               hasCollected == o.hasCollected && all == o.all && collected == o.collected;
    }
};

// Reads a report of the given version and format; a text that does not
// parse (JSON: JsonCpp's strict mode) or lacks a member the layout always
// has raises std::runtime_error.
Report ReadReport(const std::string& version, const std::string& format, const std::string& text);

// The strict parsers of python3 (tests/check_reports.py) over the files:
// "" when every file is well-formed, otherwise the script's findings.
// Sets skipped when no python3 was found at configuration time.
std::string StrictParse(const std::vector<std::string>& files, bool& skipped);

}  // namespace report_test

#endif
