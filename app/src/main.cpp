#include <csignal>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "frame/AllocatorSettings.h"
#include "frame/AppConfig.h"
#include "Application.h"
#include "CommandLineOptions.h"
#include "frame/EndingSignals.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "ProcessEnd.h"
#include "ReservedStdout.h"

// Exit status: 0 after a normal run; 1 for help, a rejected command line, a
// configuration error or a reported run error.
int main(int argc, char** argv) {
    AllocatorSettings::Apply();
    // Before any thread exists: SIGHUP, SIGINT, SIGQUIT and SIGTERM end the
    // run at once.
    EndingSignals::Start();
    // A write beyond the file-size limit fails (and is reported) instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        std::shared_ptr<AppConfig> appConfig;
        try {
            appConfig = std::make_shared<AppConfig>(Application::kConfigFile);
        } catch (const KidneyException& e) {
            std::cout << "ERROR: " << e.what() << std::endl;
            return 1;
        }
        Log::SetLogFile(appConfig->GetLogFile());
        Log::CurrentLevel = static_cast<int>(appConfig->GetLogLevel());

        CommandLineOptions options;
        if (!options.Parse(argc, argv)) {
            return 1;
        }
        // A report on standard output is all that goes there.
        std::optional<ReservedStdout> reserved;
        if (options.Output().empty()) reserved.emplace();
        Application application(reserved ? reserved->Stream() : std::cout, reserved ? reserved->Descriptor() : -1);
        const int status = application.Run(options, appConfig) ? 0 : 1;
        if (reserved) reserved->Stream().flush();
        // Ends here, with the run's data still held.
        ProcessEnd::Now(status);
    } catch (const std::bad_alloc&) {
        Log::WriteWithoutAllocating(LogLevel::ERROR, KHERE, Application::kOutOfMemory);
        Application::ReportProblem(std::cerr, Application::kOutOfMemory);
        return 1;
    } catch (const std::exception& e) {
        Application::ReportFailure(std::cerr, e);
        return 1;
    }
}
