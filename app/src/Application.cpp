#include "Application.h"

#include <ctime>
#include <iostream>
#include <new>

#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "CommandLineOptions.h"
#include "CorvelModellerFactory.h"
#include "frame/CustomTimer.h"
#include "frame/DisplayContext.h"
#include "DynamicIPIteration.h"
#include "DynamicIterationHolder.h"
#include "IPAlgorithm.h"
#include "input/InputData.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "LuaExecutor.h"
#include "report/OutputHandler.h"
#include "report/OutputHandlerFactory.h"
#include "RunFiles.h"
#include "input/Parser.h"
#include "input/ParserFactory.h"

Application::Application(std::ostream& standardOutput) : standardOutput_(standardOutput) {}

Application::Application() : Application(std::cout) {}

bool Application::Run(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig) {
    try {
        Execute(options, appConfig);
        return true;
    } catch (const std::bad_alloc&) {
        // Every run object is gone by now, so the text can be written; the
        // record is written without memory, which may still be short.
        Log::WriteWithoutAllocating(LogLevel::ERROR, KHERE, kOutOfMemory);
        ReportProblem(std::cerr, kOutOfMemory);
        return false;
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

    auto input = ParserFactory::ParseFile(options.Input());

    auto context = options.CreateAlgorithmContext();
    appConfig->FillAlgorithmContext(context);
    input->LoadWeightConfig(context->GetWeightFile());

    auto display = options.CreateDisplayContext();
    appConfig->FillDisplayContext(display);
    FillDisplayContext(display, appConfig, context, input);

    auto factory = std::make_shared<CorvelModellerFactory>();
    auto executor = std::make_shared<LuaExecutor>();
    executor->SetTimer(timer);
    auto holder = std::make_shared<DynamicIterationHolder>();
    holder->Load(executor, "constraints");
    if (!options.Output().empty()) {
        CheckOutputFile(options.Output(), options, context, display, holder);
    }

    auto algorithm = std::make_shared<IPAlgorithm>(context, factory, holder);
    algorithm->SetTimer(timer);
    kept_ = algorithm;

    auto handler = OutputHandlerFactory(options.Output(), display, standardOutput_);
    algorithm->SetInputData(input);
    algorithm->Run();
    handler->SetAlgorithm(algorithm);
    handler->Output();
}

void Application::CheckOutputFile(const std::string& output, const CommandLineOptions& options,
                                  std::shared_ptr<AlgorithmContext> context, std::shared_ptr<DisplayContext> display,
                                  std::shared_ptr<DynamicIterationHolder> holder) {
    RunFiles files;
    files.Add("pool", options.Input());
    files.Add("log file", Log::FileName);
    files.Add("configuration file", kConfigFile);
    files.Add("weight file", context->GetWeightFile());
    for (const auto& iteration : holder->Iterations()) files.Add("script", iteration->Path());
    for (const char* name : DisplayContext::kTemplateNames) files.Add("template", display->TemplateFile(name));
    files.CheckOutput(output);
}

void Application::FillDisplayContext(std::shared_ptr<DisplayContext> display, std::shared_ptr<AppConfig>,
                                     std::shared_ptr<AlgorithmContext> context, std::shared_ptr<InputData> input) {
    display->maxCycleSize = context->GetMaxCycleSize();
    display->SetFormat(context->GetDisplayFormatName());
    display->version = context->GetDisplayTypeName();
    display->SetIdMapperManager(input->GetIdMapperManager());
}
