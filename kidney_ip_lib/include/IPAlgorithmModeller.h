/*
 * Binds one back-end's model type and solver type into the modeller that each script criterion
 * clones and configures. Run copies the modeller's settings and rows into a new Model, builds it,
 * then hands it to a new Algorithm and runs that. Every result query goes through
 * RequireAlgorithm, so asking before Run raises instead of reading an empty pointer. The objective
 * is kept in this template's own field, not in the base class's.
 */
#ifndef KIDNEY_IP_ALGORITHM_MODELLER_H
#define KIDNEY_IP_ALGORITHM_MODELLER_H

#include <memory>
#include <string>

#include "AlgorithmModeller.h"
#include "model/KidneyConstraint.h"
#include "frame/KidneyException.h"

// The modeller of one back-end: each Run builds a fresh Model and a fresh
// Algorithm from the modeller's settings, runs the algorithm and from then on
// answers for it (name, result, unused altruistic donors, display).
//
// Model: constructor (input data, exchange list, algorithm context, finder
// context) and the SolverModel operations.  Algorithm: a Solver with a
// default constructor and SetModel(std::shared_ptr<Model>).
template <class Model, class Algorithm>
class IPAlgorithmModeller : public AlgorithmModeller {
public:
    IPAlgorithmModeller() = default;
    ~IPAlgorithmModeller() override = default;

    // The algorithm's answers: valid after Run.
    std::string Name() const override { return RequireAlgorithm().Name(); }
    std::string Display(std::shared_ptr<DisplayContext> displayContext) override {
        return RequireAlgorithm().Display(std::move(displayContext));
    }
    std::shared_ptr<CycleList> Result() override { return RequireAlgorithm().Result(); }
    std::shared_ptr<CycleList> InternalResult() override { return RequireAlgorithm().InternalResult(); }
    int32_t NumUnusedAltruistics() const override { return RequireAlgorithm().NumUnusedAltruistics(); }

    void Run() override {
        // Only the input data and the exchange list are checked; every other setting is passed on
        // as it stands, even when empty.
        if (!GetInputData() || !GetExchangeList()) {
            throw KidneyException("Remember to set inputData, exchangeList, objective before calling");
        }
        auto model =
            std::make_shared<Model>(GetInputData(), GetExchangeList(), GetAlgorithmContext(), GetFinderContext());
        model->SetCycleStrategy(GetCycleStrategy());
        model->SetObjective(GetObjective());
        model->SetBoundsCalculator(GetBoundsCalculator());
        model->SetDataStore(GetDataStore());
        // Rows reach the model in the order they were added, so earlier criteria's rows come
        // first.
        for (const auto& constraint : Constraints()) {
            model->AddConstraint(constraint);
        }
        model->SetTimer(GetTimer());
        // Build comes after every setter and row, so the model is built from the complete
        // configuration.
        model->Build();
        // Stored only once Build has returned, so a Build that throws leaves the previous model in
        // place.
        model_ = model;

        // Each Run replaces the algorithm, so the answers of an earlier Run are lost.
        algorithm_ = std::make_shared<Algorithm>();
        algorithm_->SetTimer(GetTimer());
        algorithm_->SetData(GetInputData(), GetExchangeList());
        algorithm_->SetCycleStrategy(GetCycleStrategy());
        algorithm_->SetFinderContext(GetFinderContext());
        algorithm_->SetDataStore(GetDataStore());
        algorithm_->SetBoundsCalculator(GetBoundsCalculator());
        algorithm_->SetModel(model_);
        algorithm_->Run();
    }

    std::shared_ptr<SolverModel> GetModel() const override { return model_; }

    std::shared_ptr<AlgorithmModeller> Clone() const override {
        auto clone = std::make_shared<IPAlgorithmModeller<Model, Algorithm>>();
        clone->SetInputData(GetInputData());
        clone->SetCycleStrategy(GetCycleStrategy());
        clone->SetExchangeList(GetExchangeList());
        clone->SetObjective(GetObjective());
        clone->SetDataStore(GetDataStore());
        clone->SetBoundsCalculator(GetBoundsCalculator());
        clone->ClearResult();
        return clone;
    }

    // Overrides the base pair, so GetObjective and Clone read this field rather than the base
    // class's.
    void SetObjective(std::shared_ptr<IPObjective> objective) override { objective_ = std::move(objective); }
    std::shared_ptr<IPObjective> GetObjective() const override { return objective_; }

    // Empty before Run.
    virtual std::shared_ptr<Algorithm> GetAlgorithm() const { return algorithm_; }

private:
    Algorithm& RequireAlgorithm() const {
        if (!algorithm_) {
            throw KidneyException("Run the modeller before asking it for its algorithm's results");
        }
        return *algorithm_;
    }

    std::shared_ptr<IPObjective> objective_;
    std::shared_ptr<Algorithm> algorithm_;
    std::shared_ptr<Model> model_;
};

#endif
