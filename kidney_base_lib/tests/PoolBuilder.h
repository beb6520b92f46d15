#ifndef KIDNEY_BASE_TEST_POOL_BUILDER_H
#define KIDNEY_BASE_TEST_POOL_BUILDER_H

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "graph/AltruisticEntryGenerator.h"
#include "graph/ExchangeList.h"
#include "graph/FilteredExchangeList.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "input/PDPairEntry.h"
#include "input/WeightConfig.h"

// A pool registered as the parsers and the run do it: donors with their
// patients and ages, arcs in external ids, then the altruistic arcs and the
// filtered exchange list (or a plain exchange list when asked).
class PoolBuilder {
public:
    // An altruistic donor's patient is the id of its own node.  A donor
    // named again is named for one more patient: each of its arcs then
    // leaves from each of its patients, as the parsers make them.
    PoolBuilder& Donor(int donor, int patient, int age, bool altruistic = false) {
        const auto known = donors_.find(donor);
        if (known != donors_.end()) {
            known->second.others.push_back(patient);
            return *this;
        }
        donors_[donor] = {patient, age, altruistic, {}};
        order_.push_back(donor);
        return *this;
    }
    PoolBuilder& Arc(int donor, int recipient, double score) {
        arcs_.push_back({donor, recipient, score});
        return *this;
    }

    std::shared_ptr<InputData> input;
    std::shared_ptr<ExchangeList> list;

    PoolBuilder& Build(bool filter = true, std::shared_ptr<WeightConfig> weights = std::make_shared<WeightConfig>()) {
        input = std::make_shared<InputData>();
        auto manager = std::make_shared<IdMapperManager>();
        input->SetIdMapperManager(manager);
        input->SetWeightConfig(weights);
        for (int donor : order_) {
            const auto& d = donors_.at(donor);
            manager->AddPatientDonor(d.patient, donor, d.age);
            for (int other : d.others) manager->AddPatientDonor(other, donor, d.age);
        }
        for (const auto& a : arcs_) {
            const auto& d = donors_.at(a.donor);
            std::vector<int> sources = {d.patient};
            sources.insert(sources.end(), d.others.begin(), d.others.end());
            for (int source : sources) {
                auto entry = std::make_shared<PDPairEntry>(source, a.donor, a.recipient, a.score, d.age, d.altruistic);
                manager->AddEntry(entry);
                input->GetEntries()->push_back(entry);
            }
        }
        AltruisticEntryGenerator().Generate(input);
        if (filter) {
            list = std::make_shared<FilteredExchangeList>(input->GetEntries(), manager);
        } else {
            list = std::make_shared<ExchangeList>(input->GetEntries());
        }
        return *this;
    }

    // Internal index of an external patient id (-1 when not mapped).
    int Patient(int external) const { return input->GetIdMapperManager()->GetPatientMapper()->GetInternal(external); }

    // A random pool: pairs (patient 1000 + i, donor 5000 + i, a second donor
    // 6000 + i with the given chance), altruistic donors (node 9000 + k,
    // donor 8000 + k) and each donor compatible with each other patient with
    // the given chance, scores whole numbers from 0 to 99.  With the chance
    // `repeated` an arc is given again, the same donor to the same patient
    // with another score, as the JSON and XML inputs allow.  With the chance
    // `toAltruists` a donor gives to another altruistic donor's node, as it
    // may where that donor names a patient as its source.
    static PoolBuilder Random(std::mt19937& random, int pairs, int altruists, double density, double secondDonor = 0.0,
                              double repeated = 0.0, double toAltruists = 0.0) {
        PoolBuilder pool;
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        std::uniform_int_distribution<int> age(18, 75);
        std::uniform_int_distribution<int> score(0, 99);
        std::vector<int> donors;
        for (int i = 0; i < pairs; ++i) {
            pool.Donor(5000 + i, 1000 + i, age(random));
            donors.push_back(5000 + i);
            if (chance(random) < secondDonor) {
                pool.Donor(6000 + i, 1000 + i, age(random));
                donors.push_back(6000 + i);
            }
        }
        for (int k = 0; k < altruists; ++k) {
            pool.Donor(8000 + k, 9000 + k, age(random), true);
            donors.push_back(8000 + k);
        }
        for (int donor : donors) {
            const int own = pool.donors_.at(donor).patient;
            for (int i = 0; i < pairs; ++i) {
                if (1000 + i != own && chance(random) < density) {
                    pool.Arc(donor, 1000 + i, score(random));
                    if (repeated > 0.0 && chance(random) < repeated) {
                        pool.Arc(donor, 1000 + i, score(random));
                    }
                }
            }
            for (int k = 0; k < altruists && toAltruists > 0.0; ++k) {
                if (9000 + k != own && chance(random) < toAltruists) pool.Arc(donor, 9000 + k, score(random));
            }
        }
        return pool;
    }

private:
    struct DonorInfo {
        int patient, age;
        bool altruistic;
        std::vector<int> others;  // further patients the donor is named for
    };
    struct ArcInfo {
        int donor, recipient;
        double score;
    };
    std::map<int, DonorInfo> donors_;
    std::vector<int> order_;
    std::vector<ArcInfo> arcs_;
};

#endif
