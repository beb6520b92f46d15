#ifndef KIDNEY_APPLICATION_H
#define KIDNEY_APPLICATION_H

#include <exception>
#include <iosfwd>
#include <memory>
#include <string>

class AlgorithmContext;
class AppConfig;
class CommandLineOptions;
class DisplayContext;
class DynamicIterationHolder;
class InputData;
class RunFiles;

// Drives one whole run: input, settings, criteria, optimisation, report.
class Application {
public:
    // standardOutput: where a report without an output file goes;
    // standardOutputDescriptor: the descriptor it writes to, checked against
    // the files the run reads or writes (-1: none to check).
    Application(std::ostream& standardOutput, int standardOutputDescriptor);
    Application();

    // True after a normal run; false after a reported error, whose message
    // has gone to standard error.
    bool Run(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig);

    // Completes the display settings from the run settings and the input.
    static void FillDisplayContext(std::shared_ptr<DisplayContext> display, std::shared_ptr<AppConfig> appConfig,
                                   std::shared_ptr<AlgorithmContext> context, std::shared_ptr<InputData> input);

    // The text a failed run shows on standard error.
    static void ReportProblem(std::ostream& err, const char* message);
    // A failed run: its "ERROR" record, unless it was written where the
    // failure was raised (KidneyException::Logged), and the text on
    // standard error.
    static void ReportFailure(std::ostream& err, const std::exception& failure);

    // The message of a run that ran out of memory (std::bad_alloc).
    static constexpr const char* kOutOfMemory = "The run ran out of memory";
    // The configuration file, relative to the working directory.
    static constexpr const char* kConfigFile = "config/app_config.json";
    // The folder of the criterion scripts, relative to the working directory.
    static constexpr const char* kConstraintsDir = "constraints";

private:
    void Execute(const CommandLineOptions& options, std::shared_ptr<AppConfig> appConfig);
    // Refuses, before the run writes anything (a log record included), a log
    // or a report that is another file the run reads or writes.
    void CheckRunFiles(const CommandLineOptions& options, const DisplayContext& display,
                       const std::string& scriptExtension) const;
    // Adds every template of the templates folder, of any version and
    // format.
    static void AddEveryTemplate(const std::string& templatesDir, RunFiles& files);

    std::ostream& standardOutput_;
    int standardOutputDescriptor_;
    // The run's algorithm, and through it all it holds, outlives Run however
    // Run ends, until the Application goes: the program ends its process
    // without freeing them (ProcessEnd).
    std::shared_ptr<void> kept_;
};

#endif
