/*
 * Builds the bipartite graph that Unbounded's perfect matching solves. Each participant gets a red
 * recipient node and a blue donor node joined by a self edge, and each arc from a source to a
 * different recipient adds one edge from the recipient's red node to the source's blue node. A
 * perfect matching then picks, for each participant, either itself or one donor, and its weight
 * counts or prices the transplants. GraphFiller does the work for one build: the int Build counts
 * transplants, while the double Build prices edges with TransplantWeight and writes text labels.
 * Both walk the exchange list from a reset iterator; EdgeWeight and TransplantWeight give the
 * priced weight of a single entry.
 */
#include "matching/UnboundedGraphBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "graph/ExchangeList.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/NumbersEqual.h"
#include "input/WeightConfig.h"

namespace {

typedef UnboundedGraphBuilder::Graph Graph;

// The smallest age difference between a donor of the given arc entries and
// one of the ages given; 1000 when either is empty.  The difference of two
// ages is taken in 64 bits, which hold it for any two.
int SmallestAgeDifference(const PDPairEntryList& matches, const std::vector<int>& ages) {
    int64_t difference = 1000;
    for (const auto& match : matches) {
        // For example, a donor aged 40 against ages 35 and 52 gives 5.
        for (int age : ages) {
            difference = std::min(difference, std::abs(static_cast<int64_t>(match->donorAge) - age));
        }
    }
    return static_cast<int>(difference);
}

// The ages of the donors of a patient's own pair, ascending by donor index.
std::vector<int> DonorAgesOf(const IdMapperManager& manager, int patient) {
    std::vector<int> result;
    // A patient without donors gives an empty list, so the age difference stays at 1000.
    const auto donors = manager.GetPatientDonors()->find(patient);
    if (donors == manager.GetPatientDonors()->end()) {
        return result;
    }
    const auto ages = manager.GetDonorAges();
    for (int donor : donors->second) {
        const auto age = ages->find(donor);
        // Donors without a recorded age are skipped.
        if (age != ages->end()) {
            result.push_back(age->second);
        }
    }
    return result;
}

// Stream formatting keeps labels short: 12 prints as "12", not the "12.000000" that std::to_string
// gives.
std::string Text(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// One build: the graph, its maps and which edges exist already (the arc
// edge of each source linked to a recipient, and each self edge), so that
// several entries of one arc share one edge.  Without labels the edges count
// transplants; with labels they are priced.  Ids are internal indices, so
// the node tables are vectors indexed by id.
template <typename W>
class GraphFiller {
public:
    GraphFiller(const std::shared_ptr<InputData>& input, const std::shared_ptr<ExchangeList>& exchangeList,
                int chainLength, UnboundedGraphBuilder::RecipientNodeMap& recipientNodes,
                UnboundedGraphBuilder::DonorNodeMap& donorNodes, Graph& graph, Graph::NodeMap<int>& nodeParticipants,
                Graph::EdgeMap<W>& weights, Graph::EdgeMap<std::string>* labels)
        : input_(input),
          exchangeList_(exchangeList),
          chainLength_(chainLength),
          recipientNodes_(recipientNodes),
          donorNodes_(donorNodes),
          graph_(graph),
          nodeParticipants_(nodeParticipants),
          weights_(weights),
          labels_(labels) {
        manager_ = input->GetIdMapperManager();
        if (manager_) {
            altruistic_ = manager_->GetAltruisticEntries();
            patients_ = manager_->GetPatientMapper();
        }
        // One slot per entry is reserved, since there is at most one edge per distinct arc; max(0,
        // …) keeps a negative count from reaching reserve.
        arcEdges_.reserve(static_cast<std::size_t>(std::max(0, exchangeList->GetEntryCount())));
        // Priced builds need the manager for donor ages and the weight configuration, so a missing
        // manager throws before any entry is added.
        if (Priced()) {
            if (!manager_) {
                throw KidneyException(
                    "You must first set the IdMappingManager before calculating the unbounded weight");
            }
            config_ = input->GetWeightConfig();
        }
    }

    void Add(const PDPairEntryPtr& entry) {
        const int h = entry->source;
        const int i = entry->recipient;
        // With chain length 0, entries from altruistic donors and arcs into altruistic
        // participants are dropped, so those participants get no nodes.
        if (chainLength_ == 0 && (entry->altruistic || IsAltruistic(i))) {
            return;
        }
        // Grow runs before any node lookup, since the node tables are indexed by id.
        Grow(std::max(h, i));
        DonorNode(h);
        DonorNode(i);
        RecipientNode(i);
        // A donor's arc to its own patient is no exchange: it gets no edge
        // and cannot stand in for the self edge.
        if (h != i) {
            // The recipient goes in the high 32 bits and the source in the low ones; i=2, h=5
            // gives (2<<32)|5.
            const auto key = (static_cast<unsigned long long>(i) << 32) | static_cast<unsigned>(h);
            const auto found = arcEdges_.find(key);
            if (found == arcEdges_.end()) {
                // The first entry of an arc creates its edge with that entry's weight.
                const W weight = Weigh(entry);
                const Graph::Edge edge = graph_.addEdge(redNodes_[i], blueNodes_[h]);
                arcEdges_.emplace(key, edge);
                weights_[edge] = weight;
                Label(edge, h, i, weight);
            } else if (Priced()) {
                // Several donors of h can give to i: the edge keeps the best.
                const W weight = Weigh(entry);
                // In unpriced builds every arc weighs 1, so later entries of the same arc change
                // nothing.
                if (weight > weights_[found->second]) {
                    weights_[found->second] = weight;
                    Label(found->second, h, i, weight);
                }
            }
        }
        // The source also gets a recipient node, so both self edges below have two ends; each
        // participant seen ends up with both nodes and one self edge.
        RecipientNode(h);
        SelfEdge(h);
        SelfEdge(i);
    }

private:
    bool Priced() const { return labels_ != nullptr; }
    bool IsAltruistic(int id) const { return altruistic_ && altruistic_->count(id) != 0; }
    int External(int id) const { return patients_ ? patients_->GetExternal(id) : id; }

    void Grow(int id) {
        if (id < 0) {
            throw KidneyException("The unbounded graph needs internal participant indices");
        }
        if (static_cast<std::size_t>(id) >= redNodes_.size()) {
            // The tables at least double: size 4 and id 4 grow to 8, while id 20 grows them to 21.
            const std::size_t size = std::max<std::size_t>(id + 1, redNodes_.size() * 2);
            redNodes_.resize(size, lemon::INVALID);
            blueNodes_.resize(size, lemon::INVALID);
            selfEdge_.resize(size, 0);
        }
    }

    void DonorNode(int id) {
        if (blueNodes_[id] == lemon::INVALID) {
            blueNodes_[id] = graph_.addBlueNode();
            donorNodes_.emplace(id, blueNodes_[id]);
            nodeParticipants_[blueNodes_[id]] = id;
        }
    }

    void RecipientNode(int id) {
        if (redNodes_[id] == lemon::INVALID) {
            redNodes_[id] = graph_.addRedNode();
            recipientNodes_.emplace(id, redNodes_[id]);
            nodeParticipants_[redNodes_[id]] = id;
        }
    }

    void SelfEdge(int id) {
        // The selfEdge_ flag keeps each participant to a single self edge.
        if (selfEdge_[id]) {
            return;
        }
        selfEdge_[id] = 1;
        const Graph::Edge edge = graph_.addEdge(redNodes_[id], blueNodes_[id]);
        // Counting an altruistic donor's node on its self edge as well as in
        // a chain makes every such node count, so the heaviest matching is
        // one with the most transplants into pairs.
        weights_[edge] = (!Priced() && IsAltruistic(id)) ? W(1) : W(0);
        if (Priced()) {
            const std::string p = std::to_string(External(id));
            (*labels_)[edge] = "(d_" + p + ",r_" + p + ")";
        }
    }

    W Weigh(const PDPairEntryPtr& entry) {
        if (!Priced()) {
            return W(1);
        }
        // The entries of one arc follow each other in the walk: the age
        // difference is found once per arc.
        if (entry->source != lastSource_ || entry->recipient != lastRecipient_) {
            lastSource_ = entry->source;
            lastRecipient_ = entry->recipient;
            lastDifference_ = SmallestAgeDifference(exchangeList_->GetMatches(lastSource_, lastRecipient_),
                                                    DonorAgesOf(*manager_, lastRecipient_));
        }
        // ceil rounds the weight up to a whole number even in the double build, e.g. 12.3 becomes
        // 13.
        return static_cast<W>(
            std::ceil(UnboundedGraphBuilder::TransplantWeight(entry->score, lastDifference_, config_)));
    }

    void Label(const Graph::Edge& edge, int h, int i, W weight) {
        // Labels read "(d_h,r_i,weight)" with external ids; a better entry on the same arc
        // rewrites the label.
        if (Priced()) {
            (*labels_)[edge] =
                "(d_" + std::to_string(External(h)) + ",r_" + std::to_string(External(i)) + "," + Text(weight) + ")";
        }
    }

    std::shared_ptr<InputData> input_;
    std::shared_ptr<ExchangeList> exchangeList_;
    const int chainLength_;
    UnboundedGraphBuilder::RecipientNodeMap& recipientNodes_;
    UnboundedGraphBuilder::DonorNodeMap& donorNodes_;
    Graph& graph_;
    Graph::NodeMap<int>& nodeParticipants_;
    Graph::EdgeMap<W>& weights_;
    Graph::EdgeMap<std::string>* labels_;
    std::shared_ptr<IdMapperManager> manager_;
    std::shared_ptr<AltruisticEntryMap> altruistic_;
    std::shared_ptr<IdMapper> patients_;
    std::shared_ptr<WeightConfig> config_;

    std::vector<Graph::RedNode> redNodes_;
    std::vector<Graph::BlueNode> blueNodes_;
    std::vector<char> selfEdge_;
    // (recipient << 32 | source) -> the arc's edge
    std::unordered_map<unsigned long long, Graph::Edge> arcEdges_;
    // Starting at -1 makes the first priced entry compute its difference.
    int lastSource_ = -1;
    int lastRecipient_ = -1;
    int lastDifference_ = 1000;
};

}  // namespace

void UnboundedGraphBuilder::Build(std::shared_ptr<InputData> input, std::shared_ptr<ExchangeList> exchangeList,
                                  int chainLength, RecipientNodeMap& recipientNodes, DonorNodeMap& donorNodes,
                                  Graph& graph, Graph::NodeMap<int>& nodeParticipants,
                                  Graph::EdgeMap<int>& weights) const {
    KLOG(DEBUG) << "Building unbounded graph.....";
    GraphFiller<int> filler(input, exchangeList, chainLength, recipientNodes, donorNodes, graph, nodeParticipants,
                            weights, nullptr);
    // The walk starts from the first entry and stops when NextEntry returns null.
    exchangeList->ResetEntryIterator();
    while (const auto entry = exchangeList->NextEntry()) {
        filler.Add(entry);
    }
}

void UnboundedGraphBuilder::Build(std::shared_ptr<InputData> input, std::shared_ptr<ExchangeList> exchangeList,
                                  int chainLength, RecipientNodeMap& recipientNodes, DonorNodeMap& donorNodes,
                                  Graph& graph, Graph::NodeMap<int>& nodeParticipants, Graph::EdgeMap<double>& weights,
                                  Graph::EdgeMap<std::string>& labels) const {
    KLOG(DEBUG) << "Building unbounded graph.....";
    GraphFiller<double> filler(input, exchangeList, chainLength, recipientNodes, donorNodes, graph, nodeParticipants,
                               weights, &labels);
    exchangeList->ResetEntryIterator();
    while (const auto entry = exchangeList->NextEntry()) {
        filler.Add(entry);
    }
}

double UnboundedGraphBuilder::EdgeWeight(const std::shared_ptr<InputData>& input,
                                         const std::shared_ptr<ExchangeList>& exchangeList,
                                         const std::shared_ptr<PDPairEntry>& entry) {
    const auto manager = input->GetIdMapperManager();
    if (!manager) {
        throw KidneyException("You must first set the IdMappingManager before calculating the unbounded weight");
    }
    const int difference = SmallestAgeDifference(exchangeList->GetMatches(entry->source, entry->recipient),
                                                 DonorAgesOf(*manager, entry->recipient));
    // Gives the weight that one entry alone would give an edge; a priced build keeps the highest
    // such weight over an arc's entries.
    return std::ceil(TransplantWeight(entry->score, difference, input->GetWeightConfig()));
}

double UnboundedGraphBuilder::TransplantWeight(double score, int ageDifference,
                                               const std::shared_ptr<WeightConfig>& config) {
    if (!config) {
        throw KidneyException(
            "Ensure that a weight configuration file has been set before calculating the unbounded weight");
    }
    const double d = static_cast<double>(ageDifference);
    // Age points are added only when the difference is within the threshold; with overallFactor 1,
    // score 10, ageWeight 3, threshold 5, maxAgeDiff 20, ageFormulaFactor 0.01 and d=4, the weight
    // is 1*(3+10) + 16*16*0.01 = 15.56.
    const double points = d <= config->pointsForAgeDifferenceUnder ? config->ageWeight : 0.0;
    const double weight = config->overallFactor * (points + score) +
                          (config->maxAgeDiff - d) * (config->maxAgeDiff - d) * config->ageFormulaFactor;
    // A weight within 1e-7 of zero, or a negative one, throws, so every priced arc edge weighs
    // more than zero.
    if (NumbersEqual(weight, 0.0, 1e-7)) {
        throw KidneyException("Cannot have a weight of zero for a valid edge");
    }
    if (weight < 0) {
        throw KidneyException("Cannot have a negative weight");
    }
    return weight;
}
