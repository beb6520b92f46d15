#include "Application.h"

#include <ctime>
#include <filesystem>
#include <iostream>
#include <new>

#include "frame/AlgorithmContext.h"
#include "frame/AppConfig.h"
#include "CommandLineOptions.h"
#include "ConstraintFinder.h"
#include "CorvelModellerFactory.h"
#include "frame/CustomTimer.h"
#include "frame/DisplayContext.h"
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

Application::Application(std::ostream& standardOutput, int standardOutputDescriptor)
    : standardOutput_(standardOutput), standardOutputDescriptor_(standardOutputDescriptor) {}

Application::Application() : Application(std::cout, -1) {}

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
        // library's conversion failure) is shown the same way rather than
        // aborting the process.
        ReportFailure(std::cerr, e);
        return false;
    }
}

void Application::ReportFailure(std::ostream& err, const std::exception& failure) {
    const auto* raised = dynamic_cast<const KidneyException*>(&failure);
    if (raised == nullptr || !raised->Logged()) {
        // Made without allocating: the failure may be memory's, or come
        // with little of it left.
        Log::WriteWithoutAllocating(LogLevel::ERROR, KHERE, failure.what());
    }
    ReportProblem(err, failure.what());
}

void Application::ReportProblem(std::ostream& err, const char* message) {
    err << "The application encountered a problem: " << std::endl << "\t" << message << std::endl;
}

void Application::Execute(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig) {
    auto timer = std::make_shared<CustomTimer>(appConfig->GetMaxRunTimeSecs(), 0);
    timer->start = static_cast<int64_t>(std::time(nullptr));

    auto display = options.CreateDisplayContext();
    appConfig->FillDisplayContext(display);
    auto executor = std::make_shared<LuaExecutor>();
    executor->SetTimer(timer);
    CheckRunFiles(options, *display, executor->Extension());

    auto input = ParserFactory::ParseFile(options.Input());

    auto context = options.CreateAlgorithmContext();
    appConfig->FillAlgorithmContext(context);
    input->LoadWeightConfig(context->GetWeightFile());

    FillDisplayContext(display, appConfig, context, input);

    auto factory = std::make_shared<CorvelModellerFactory>();
    auto holder = std::make_shared<DynamicIterationHolder>();
    holder->Load(executor, kConstraintsDir);

    auto algorithm = std::make_shared<IPAlgorithm>(context, factory, holder);
    algorithm->SetTimer(timer);
    kept_ = algorithm;

    auto handler = OutputHandlerFactory(options.Output(), display, standardOutput_);
    algorithm->SetInputData(input);
    algorithm->Run();
    handler->SetAlgorithm(algorithm);
    handler->Output();
}

void Application::CheckRunFiles(const CommandLineOptions& options, const DisplayContext& display,
                                const std::string& scriptExtension) const {
    RunFiles files;
    files.Add("pool", options.Input());
    files.Add("configuration file", kConfigFile);
    files.Add("weight file", AlgorithmContext::kWeightFile);
    ConstraintFinder::FileList scripts;
    // A folder that cannot be listed is reported, with its record, where
    // the scripts are loaded.
    ConstraintFinder::List(kConstraintsDir, scriptExtension, scripts);
    for (const auto& script : scripts) files.Add("script", script.second);
    // The templates of the report's format and version, by the command
    // line's names (versions are matched exactly, so an unknown one names no
    // file), and every other template of the folder: the log and a report
    // outlive the run, and a template written over breaks the runs of its
    // format and version.
    for (const char* name : DisplayContext::kTemplateNames) files.Add("template", display.TemplateFile(name));
    AddEveryTemplate(display.templatesDir, files);
    files.CheckLog(Log::FileName);

    files.Add("log file", Log::FileName);
    if (!options.Output().empty()) {
        files.CheckOutput(options.Output());
    } else if (standardOutputDescriptor_ >= 0) {
        files.CheckStandardOutput(standardOutputDescriptor_);
    }
}

void Application::AddEveryTemplate(const std::string& templatesDir, RunFiles& files) {
    // <templatesDir>/<version>/<name>.<format>.tpl; a folder that cannot be
    // read holds no template the run could read either.
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator version(templatesDir, error), end; !error && version != end; version.increment(error)) {
        if (!version->is_directory(error)) continue;
        for (fs::directory_iterator file(version->path(), error); !error && file != end; file.increment(error)) {
            if (file->path().extension() == ".tpl") files.Add("template", file->path().string());
        }
        error.clear();
    }
}

void Application::FillDisplayContext(std::shared_ptr<DisplayContext> display, std::shared_ptr<AppConfig>,
                                     std::shared_ptr<AlgorithmContext> context, std::shared_ptr<InputData> input) {
    display->maxCycleSize = context->GetMaxCycleSize();
    display->SetFormat(context->GetDisplayFormatName());
    display->version = context->GetDisplayTypeName();
    display->SetIdMapperManager(input->GetIdMapperManager());
}
