#include "Application.h"

#include <ctime>
#include <iostream>

#include "AlgorithmContext.h"
#include "AppConfig.h"
#include "CommandLineOptions.h"
#include "CustomTimer.h"
#include "DisplayContext.h"
#include "KidneyException.h"

bool Application::Run(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig) {
    try {
        Execute(options, appConfig);
        return true;
    } catch (const std::exception& e) {
        // KidneyException is the normal error channel; anything else (a
        // library's conversion failure, memory exhaustion) is shown the same
        // way rather than aborting the process.
        ReportProblem(std::cerr, e.what());
        return false;
    }
}

void Application::ReportProblem(std::ostream& err, const char* message) {
    err << "The application encountered a problem: " << std::endl << "\t" << message << std::endl;
}

void Application::Execute(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig) {
    auto timer = std::make_shared<CustomTimer>(appConfig->GetMaxRunTimeSecs(), 0);
    timer->start = static_cast<int64_t>(std::time(nullptr));

    // Reading the input file is the next step of the run; this build cannot
    // read exchange data yet.
    throw KidneyException("Cannot read the input file " + options.Input() +
                          ": this build has no input parser");
}

void Application::FillDisplayContext(std::shared_ptr<DisplayContext> display, std::shared_ptr<AppConfig>,
                                     std::shared_ptr<AlgorithmContext> context, std::shared_ptr<InputData>) {
    display->maxCycleSize = context->GetMaxCycleSize();
    display->SetFormat(context->GetDisplayFormatName());
    display->version = context->GetDisplayTypeName();
}
