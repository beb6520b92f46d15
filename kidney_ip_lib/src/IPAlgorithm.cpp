/*
 * Runs the whole integer-programming exchange search. It adds altruistic donors to the input,
 * builds a filtered exchange list and decides on column generation. It then creates a back-end
 * modeller from the factory and a strategy that hands out one solver per criterion. Each solver
 * runs in turn, and its result goes back to the strategy before the next solver is asked for. The
 * pricing cycle strategy, data store and deadline are shared by every step. Display, DisplayTo and
 * GetResultSet throw unless Run has been called.
 */
#include "IPAlgorithm.h"

#include <chrono>

#include "frame/AlgorithmContext.h"
#include "AlgorithmModeller.h"
#include "graph/AltruisticEntryGenerator.h"
#include "BoundsCalculator.h"
#include "ColumnGenerationDetector.h"
#include "matching/DataStore.h"
#include "DynamicIterationHolder.h"
#include "graph/FilteredExchangeList.h"
#include "IPModellerFactory.h"
#include "IPStrategy.h"
#include "input/IdMapper.h"
#include "input/IdMapperManager.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "cycles/PricingCycleStrategy.h"
#include "report/RenderMainTemplate.h"

IPAlgorithm::IPAlgorithm(std::shared_ptr<AlgorithmContext> algorithmContext, std::shared_ptr<IPModellerFactory> factory,
                         std::shared_ptr<DynamicIterationHolder> holder)
    : factory_(std::move(factory)), algorithmContext_(std::move(algorithmContext)), holder_(std::move(holder)) {}

void IPAlgorithm::Run() {
    const auto input = GetInputData();
    if (!input) {
        throw KidneyException("You must set the input data before calling Run");
    }
    KLOG(INFO) << "Checking for altruistic donors....";
    // This runs first, so the altruistic donors are in the input before anything below reads it.
    AltruisticEntryGenerator().Generate(input);

    const auto manager = input->GetIdMapperManager();
    auto exchangeList = std::make_shared<FilteredExchangeList>(input->GetEntries(), manager);
    KLOG(INFO) << "Number of arcs is " << input->GetEntries()->size();
    KLOG(INFO) << "Total number of donors is " << manager->GetDonorMapper()->Size();
    KLOG(INFO) << "Number of donors that are altruistic " << manager->GetAltruisticEntries()->size();
    KLOG(INFO) << "Number of participants " << exchangeList->GetParticipantCount();

    // Every step that may run long stops with the run's time.
    const Deadline deadline = GetDeadline();
    // Detection runs before the strategy hands out solvers, because the iterations read the flag
    // to pick their algorithm and to refuse minimising objectives.
    ColumnGenerationDetector detector;
    detector.SetDeadline(deadline);
    detector.Detect(input, exchangeList, algorithmContext_);

    // An empty modeller means there is no back-end for the chosen solver, and the message lists
    // the ones available.
    const auto modeller = factory_->Create(algorithmContext_);
    if (!modeller) {
        throw KidneyException("There is no back-end for the solver " + algorithmContext_->GetSolverName() +
                              "; the solvers that can run are: " + factory_->AvailableSolvers());
    }

    // The pricing strategy and the data store refer to each other and share the run's deadline.
    // The same data store goes to the modeller, which is how iterations reach it.
    pricingCycleStrategy_ = std::make_shared<PricingCycleStrategy>(exchangeList, input, algorithmContext_);
    auto dataStore = std::make_shared<DataStore>(input, exchangeList, pricingCycleStrategy_, algorithmContext_);
    dataStore->SetDeadline(deadline);
    modeller->SetDataStore(dataStore);
    pricingCycleStrategy_->SetDataStore(dataStore);
    pricingCycleStrategy_->SetDeadline(deadline);
    pricingCycleStrategy_->SetRunDeadline(deadline);
    // The bounds calculator starts without an iteration, and the iteration manager points it at
    // the current one before each solver is handed out.
    modeller->SetBoundsCalculator(std::make_shared<BoundsCalculator>());

    KLOG(INFO) << "Create solution strategy....";
    strategy_ =
        IPAlgorithmStrategyFactory(exchangeList, input, pricingCycleStrategy_, algorithmContext_, modeller, *holder_);

    // GetNext is called again only after ProcessResult, because each solver's model needs the rows
    // that earlier criteria appended.
    for (auto solver = strategy_->GetNext(); solver; solver = strategy_->GetNext()) {
        KLOG(INFO) << "Running algorithm";
        solver->SetTimer(GetTimer());
        // Only exchange algorithms take the context; other finders run without it.
        if (const auto exchange = std::dynamic_pointer_cast<ExchangeAlgorithm>(solver)) {
            exchange->SetAlgorithmContext(algorithmContext_);
        }
        const auto start = std::chrono::steady_clock::now();
        solver->Run();
        // The listener, if set, gets the solver and its wall time in seconds, measured with the
        // steady clock around Run alone.
        if (solvedListener_) {
            solvedListener_(*solver, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        KLOG(INFO) << "Finished running algorithm " << solver->Name();
        strategy_->ProcessResult(solver);
    }
    // Under column generation no list of all cycles holds the answer's
    // entries: the report collects them, also when no criterion went
    // through branch and price ("quick_effective" alone).
    if (algorithmContext_->GetUseColumnGeneration()) {
        pricingCycleStrategy_->SetSolved(true);
    }
}

// Both display methods render the same template from the pricing strategy and the result set. This
// one collects the output into a string, while DisplayTo writes it to a stream.
std::string IPAlgorithm::Display(std::shared_ptr<DisplayContext> displayContext) {
    if (!strategy_) {
        throw KidneyException("You must call Run before displaying the result of the algorithm");
    }
    std::string output;
    RenderMainTemplate(pricingCycleStrategy_, strategy_->GetResultSet(), Description(), displayContext, output);
    return output;
}

void IPAlgorithm::DisplayTo(std::shared_ptr<DisplayContext> displayContext, std::ostream& out) {
    if (!strategy_) {
        throw KidneyException("You must call Run before displaying the result of the algorithm");
    }
    RenderMainTemplate(pricingCycleStrategy_, strategy_->GetResultSet(), Description(), displayContext, out);
}

std::shared_ptr<AlgorithmResultSet> IPAlgorithm::GetResultSet() {
    if (!strategy_) {
        throw KidneyException("You must call Run before asking for the result set of the algorithm");
    }
    return strategy_->GetResultSet();
}
