/*
 * Chooses where a report goes. An empty file name writes to the given standard-output stream, and
 * any other name to a FileOutputHandler for that file.
 */
#include "report/OutputHandlerFactory.h"

#include "report/FileOutputHandler.h"
#include "report/StdOutputHandler.h"

std::shared_ptr<OutputHandler> OutputHandlerFactory(const std::string& fileName,
                                                    std::shared_ptr<DisplayContext> displayContext,
                                                    std::ostream& standardOutput) {
    if (fileName.empty()) {
        return std::make_shared<StdOutputHandler>(std::move(displayContext), standardOutput);
    }
    return std::make_shared<FileOutputHandler>(fileName, std::move(displayContext));
}
