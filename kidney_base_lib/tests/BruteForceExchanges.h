#ifndef KIDNEY_BASE_TEST_BRUTE_FORCE_EXCHANGES_H
#define KIDNEY_BASE_TEST_BRUTE_FORCE_EXCHANGES_H

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "graph/ExchangeList.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "matching/UnboundedGraphBuilder.h"

// Optima of a small pool found by trying everything, for the property tests
// of the matchings.  Participants are the exchange list's (dense internal
// ids); every donor may give to one patient and every patient receive once.
struct BruteForceExchanges {
    // Without a length limit: every assignment of each participant's donor to
    // one compatible patient or to nobody that gives every patient at most
    // one kidney (a permutation whose cycles are the exchanges; with chain
    // length 0 no altruistic donor's node takes part).
    int maxPairTransplants = 0;      // transplants into pair patients
    std::set<int> chainCountsAtMax;  // chains in the assignments reaching it
    double maxWeight = 0;            // with UnboundedGraphBuilder::EdgeWeight per arc
    // Two-way exchanges only (chains of one transplant with chain length 1+).
    int maxTwoWayExchanges = 0;

    BruteForceExchanges(const std::shared_ptr<InputData>& input, const std::shared_ptr<ExchangeList>& list,
                        int chainLength) {
        const auto altruistic = input->GetIdMapperManager()->GetAltruisticEntries();
        n_ = list->GetParticipantCount();
        altruistic_.assign(n_, false);
        for (const auto& a : *altruistic) altruistic_[a.first] = true;
        weight_.assign(n_, std::vector<double>(n_, -1));
        for (int h = 0; h < n_; ++h) {
            for (int i = 0; i < n_; ++i) {
                if (h == i || !list->IsCompatible(h, i)) continue;
                if (chainLength == 0 && (altruistic_[h] || altruistic_[i])) continue;
                for (const auto& e : list->GetMatches(h, i)) {
                    weight_[h][i] = std::max(weight_[h][i], UnboundedGraphBuilder::EdgeWeight(input, list, e));
                }
            }
        }
        used_.assign(n_, false);
        Assign(0, 0, 0, 0.0);
        std::vector<bool> taken(n_, false);
        maxTwoWayExchanges = TwoWay(0, taken);
    }

private:
    void Assign(int h, int pairs, int chains, double weight) {
        if (h == n_) {
            if (pairs > maxPairTransplants) {
                maxPairTransplants = pairs;
                chainCountsAtMax.clear();
            }
            if (pairs == maxPairTransplants) chainCountsAtMax.insert(chains);
            maxWeight = std::max(maxWeight, weight);
            return;
        }
        if (!used_[h]) {  // h's donor gives to h's own patient: no exchange
            used_[h] = true;
            Assign(h + 1, pairs, chains, weight);
            used_[h] = false;
        }
        for (int i = 0; i < n_; ++i) {
            if (used_[i] || weight_[h][i] < 0) continue;
            used_[i] = true;
            // Every node in a cycle receives once: count the receivers.
            Assign(h + 1, pairs + (altruistic_[i] ? 0 : 1), chains + (altruistic_[i] ? 1 : 0), weight + weight_[h][i]);
            used_[i] = false;
        }
    }

    int TwoWay(int h, std::vector<bool>& taken) {
        while (h < n_ && taken[h]) ++h;
        if (h >= n_) return 0;
        taken[h] = true;
        int best = TwoWay(h + 1, taken);
        for (int i = h + 1; i < n_; ++i) {
            if (!taken[i] && weight_[h][i] >= 0 && weight_[i][h] >= 0) {
                taken[i] = true;
                best = std::max(best, 1 + TwoWay(h + 1, taken));
                taken[i] = false;
            }
        }
        taken[h] = false;
        return best;
    }

    int n_ = 0;
    std::vector<bool> altruistic_;
    std::vector<std::vector<double>> weight_;  // -1: no arc
    std::vector<bool> used_;                   // patients already receiving
};

#endif
