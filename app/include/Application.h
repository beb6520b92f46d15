#ifndef KIDNEY_APPLICATION_H
#define KIDNEY_APPLICATION_H

#include <iosfwd>
#include <memory>
#include <string>

class AlgorithmContext;
class AppConfig;
class CommandLineOptions;
class DisplayContext;
class DynamicIterationHolder;
class InputData;

// Drives one whole run: input, settings, criteria, optimisation, report.
class Application {
public:
    // standardOutput: where a report without an output file goes.
    explicit Application(std::ostream& standardOutput);
    Application();

    // True after a normal run; false after a reported error, whose message
    // has gone to standard error.
    bool Run(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig);

    // Completes the display settings from the run settings and the input.
    static void FillDisplayContext(std::shared_ptr<DisplayContext> display, std::shared_ptr<AppConfig> appConfig,
                                   std::shared_ptr<AlgorithmContext> context, std::shared_ptr<InputData> input);

    // The text a failed run shows on standard error.
    static void ReportProblem(std::ostream& err, const char* message);

    // The message of a run that ran out of memory (std::bad_alloc).
    static constexpr const char* kOutOfMemory = "The run ran out of memory";
    // The configuration file, relative to the working directory.
    static constexpr const char* kConfigFile = "config/app_config.json";

private:
    void Execute(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig);
    // Refuses a report file that is a file the run reads or writes, before
    // the run.
    static void CheckOutputFile(const std::string& output, const CommandLineOptions& options,
                                std::shared_ptr<AlgorithmContext> context, std::shared_ptr<DisplayContext> display,
                                std::shared_ptr<DynamicIterationHolder> holder);

    std::ostream& standardOutput_;
    // The run's algorithm, and through it all it holds, outlives Run however
    // Run ends, until the Application goes: the program ends its process
    // without freeing them (ProcessEnd).
    std::shared_ptr<void> kept_;
};

#endif
