/*
 * Builds a graph from an exchange list in which each participant gets a blue donor node and a red
 * recipient node. For each compatible pair h→i, an edge joins i's recipient node to h's donor
 * node, and a self edge joins each participant's own two nodes. GraphFiller does one build and
 * remembers, per recipient, the edges already made, so each pair gets one edge. The int overload
 * weighs transplant edges 1; the double overload prices them with EdgeWeight and writes a text
 * label on every edge.
 */
#include "UnboundedGraphBuilder.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ExchangeList.h"
#include "IdMapper.h"
#include "IdMapperManager.h"
#include "InputData.h"
#include "KidneyException.h"
#include "Log.h"
#include "WeightConfig.h"

namespace {

typedef UnboundedGraphBuilder::Graph Graph;

// One build: the graph, its maps and, per participant I, the participants
// already linked to I's recipient node with the edge that links them (I's
// partner set).  Without labels the edges count transplants; with labels
// they are priced.
template <typename W>
class GraphFiller {
public:
    GraphFiller(const std::shared_ptr<InputData>& input, int chainLength,
                UnboundedGraphBuilder::RecipientNodeMap& recipientNodes, UnboundedGraphBuilder::DonorNodeMap& donorNodes,
                Graph& graph, Graph::NodeMap<int>& nodeParticipants, Graph::EdgeMap<W>& weights,
                Graph::EdgeMap<std::string>* labels)
        : chainLength_(chainLength), recipientNodes_(recipientNodes), donorNodes_(donorNodes), graph_(graph),
          nodeParticipants_(nodeParticipants), weights_(weights), labels_(labels) {
        // Without an IdMapperManager no participant counts as altruistic, and External returns ids
        // unchanged.
        const auto manager = input->GetIdMapperManager();
        if (manager) {
            altruistic_ = manager->GetAltruisticEntries();
            patients_ = manager->GetPatientMapper();
        }
    }

    // Weigh(entry) gives the weight of the entry's arc edge.
    template <typename Weigh>
    void Add(const PDPairEntry& entry, const Weigh& weigh) {
        const int h = entry.source;
        const int i = entry.recipient;
        // With no chains allowed, an entry from an altruistic donor or into an altruistic
        // participant adds nothing, not even nodes.
        if (chainLength_ == 0 && (entry.altruistic || IsAltruistic(i))) {
            return;
        }
        // Both donor nodes and i's recipient node must exist before the edge and the self edges,
        // which look them up with at().
        DonorNode(h);
        DonorNode(i);
        auto& partners = RecipientNode(i);
        // A donor's arc to its own patient is no exchange: it gets no edge
        // and cannot stand in for the self edge.
        if (h != i) {
            auto found = partners.find(h);
            // The first entry for a pair makes the edge. Later entries for the same pair matter
            // only in a priced build.
            if (found == partners.end()) {
                // weigh runs only here and below, so a priced build calls EdgeWeight once for each
                // entry it keeps or compares.
                const W weight = weigh();
                const Graph::Edge edge = graph_.addEdge(recipientNodes_.at(i), donorNodes_.at(h));
                partners.emplace(h, edge);
                weights_[edge] = weight;
                Label(edge, h, i, weight);
            } else if (Priced()) {
                // Several donors of h can give to i: the edge keeps the best.
                const W weight = weigh();
                // Strictly greater, so on equal weight the first weight and label stay.
                if (weight > weights_[found->second]) {
                    weights_[found->second] = weight;
                    Label(found->second, h, i, weight);
                }
            }
        }
        // h also gets its recipient node and self edge, so every participant met ends with both
        // nodes and a self edge. When h equals i, the second SelfEdge returns early.
        RecipientNode(h);
        SelfEdge(h);
        SelfEdge(i);
    }

private:
    bool Priced() const { return labels_ != nullptr; }
    bool IsAltruistic(int id) const { return altruistic_ && altruistic_->count(id) != 0; }

    int External(int id) const { return patients_ ? patients_->GetExternal(id) : id; }

    // The caller's donorNodes_ map records which donor nodes exist, so each participant gets one
    // donor node per build.
    void DonorNode(int id) {
        if (donorNodes_.count(id) == 0) {
            const Graph::BlueNode node = graph_.addBlueNode();
            donorNodes_.emplace(id, node);
            nodeParticipants_[node] = id;
        }
    }

    // partners_ holds a map only for participants that got a recipient node here, so finding the
    // map means the node exists.
    std::map<int, Graph::Edge>& RecipientNode(int id) {
        auto found = partners_.find(id);
        if (found != partners_.end()) {
            return found->second;
        }
        const Graph::RedNode node = graph_.addRedNode();
        recipientNodes_.emplace(id, node);
        nodeParticipants_[node] = id;
        return partners_[id];
    }

    void SelfEdge(int id) {
        // Must run after RecipientNode for this id. Otherwise partners_[id] is created without a
        // node, and recipientNodes_.at throws.
        auto& partners = partners_[id];
        if (partners.count(id) != 0) {
            return;
        }
        const Graph::Edge edge = graph_.addEdge(recipientNodes_.at(id), donorNodes_.at(id));
        partners.emplace(id, edge);
        // Counting an altruistic donor's node on its self edge as well as in
        // a chain makes every node count, so the heaviest matching is the
        // one with the most transplants into pairs.
        weights_[edge] = (!Priced() && IsAltruistic(id)) ? W(1) : W(0);
        if (Priced()) {
            std::ostringstream text;
            // For external id 5 the label reads "(d_5,r_5)", with no weight.
            text << "(d_" << External(id) << ",r_" << External(id) << ")";
            (*labels_)[edge] = text.str();
        }
    }

    void Label(const Graph::Edge& edge, int h, int i, W weight) {
        if (Priced()) {
            std::ostringstream text;
            // Donor 3 giving to recipient 7 with weight 42 is labelled "(d_3,r_7,42)".
            text << "(d_" << External(h) << ",r_" << External(i) << "," << weight << ")";
            (*labels_)[edge] = text.str();
        }
    }

    const int chainLength_;
    UnboundedGraphBuilder::RecipientNodeMap& recipientNodes_;
    UnboundedGraphBuilder::DonorNodeMap& donorNodes_;
    Graph& graph_;
    Graph::NodeMap<int>& nodeParticipants_;
    Graph::EdgeMap<W>& weights_;
    // Null in the counting build; Priced() tests only this.
    Graph::EdgeMap<std::string>* labels_;
    std::shared_ptr<AltruisticEntryMap> altruistic_;
    std::shared_ptr<IdMapper> patients_;
    // Per recipient participant, donor participant → edge, including the self edge under the
    // participant's own id.
    std::map<int, std::map<int, Graph::Edge>> partners_;
};

}  // namespace

void UnboundedGraphBuilder::Build(std::shared_ptr<InputData> input, std::shared_ptr<ExchangeList> exchangeList,
                                  int chainLength, RecipientNodeMap& recipientNodes, DonorNodeMap& donorNodes,
                                  Graph& graph, Graph::NodeMap<int>& nodeParticipants,
                                  Graph::EdgeMap<int>& weights) const {
    KLOG(DEBUG) << "Building unbounded graph.....";
    GraphFiller<int> filler(input, chainLength, recipientNodes, donorNodes, graph, nodeParticipants, weights, nullptr);
    // Resetting first makes the build read the list from its first entry, whatever an earlier
    // reader left. The graph and maps passed in are added to, not cleared.
    exchangeList->ResetEntryIterator();
    // The loop ends when NextEntry gives an empty pointer.
    while (const auto entry = exchangeList->NextEntry()) {
        filler.Add(*entry, [] { return 1; });
    }
}

void UnboundedGraphBuilder::Build(std::shared_ptr<InputData> input, std::shared_ptr<ExchangeList> exchangeList,
                                  int chainLength, RecipientNodeMap& recipientNodes, DonorNodeMap& donorNodes,
                                  Graph& graph, Graph::NodeMap<int>& nodeParticipants, Graph::EdgeMap<double>& weights,
                                  Graph::EdgeMap<std::string>& labels) const {
    KLOG(DEBUG) << "Building unbounded graph.....";
    GraphFiller<double> filler(input, chainLength, recipientNodes, donorNodes, graph, nodeParticipants, weights,
                               &labels);
    exchangeList->ResetEntryIterator();
    while (const auto entry = exchangeList->NextEntry()) {
        // The lambda runs inside Add only when a weight is needed, so pricing is skipped for
        // entries dropped by the chain rule.
        filler.Add(*entry, [&] { return EdgeWeight(input, exchangeList, entry); });
    }
}

// Finds the smallest absolute gap between the donor age of any match from source to recipient and
// the age of any donor listed for the recipient. Example: match donor ages 40 and 55 and a listed
// donor aged 52 give gaps 12 and 3, so 3 is used. With no listed donors, no known ages or no
// matches, the gap stays 1000. Throws without an IdMapperManager.
double UnboundedGraphBuilder::EdgeWeight(const std::shared_ptr<InputData>& input,
                                         const std::shared_ptr<ExchangeList>& exchangeList,
                                         const std::shared_ptr<PDPairEntry>& entry) {
    const auto manager = input->GetIdMapperManager();
    if (!manager) {
        throw KidneyException("You must first set the IdMappingManager before calculating the unbounded weight");
    }
    const auto& matches = exchangeList->GetMatches(entry->source, entry->recipient);
    const auto patientDonors = manager->GetPatientDonors();
    const auto ages = manager->GetDonorAges();
    int difference = 1000;
    const auto donors = patientDonors->find(entry->recipient);
    if (donors != patientDonors->end()) {
        for (const auto& match : matches) {
            for (int donor : donors->second) {
                const auto age = ages->find(donor);
                if (age != ages->end()) {
                    difference = std::min(difference, std::abs(match->donorAge - age->second));
                }
            }
        }
    }
    // Rounded up, so 62.89 becomes 63 and priced edges carry whole numbers.
    return std::ceil(TransplantWeight(entry->score, difference, input->GetWeightConfig()));
}

// Computes overallFactor·(points + score) + (maxAgeDiff − d)²·ageFormulaFactor, where points is
// ageWeight when d ≤ pointsForAgeDifferenceUnder, else 0. Example: factor 1, ageWeight 10,
// threshold 5, maxAgeDiff 20, ageFormulaFactor 0.01, score 50, d 3 give 1·60 + 17²·0.01 = 62.89.
// Because the gap is squared, a d above maxAgeDiff still adds a non-negative term when
// ageFormulaFactor is non-negative.
double UnboundedGraphBuilder::TransplantWeight(double score, int ageDifference,
                                               const std::shared_ptr<WeightConfig>& config) {
    if (!config) {
        throw KidneyException("Ensure that a weight configuration file has been set before calculating the unbounded weight");
    }
    const double d = static_cast<double>(ageDifference);
    const double points = d <= config->pointsForAgeDifferenceUnder ? config->ageWeight : 0.0;
    const double weight = config->overallFactor * (points + score) +
                          (config->maxAgeDiff - d) * (config->maxAgeDiff - d) * config->ageFormulaFactor;
    // Zero passes; a negative total is thrown, not clamped.
    if (weight < 0) {
        throw KidneyException("Cannot have a negative weight");
    }
    return weight;
}
