/*
 * Picks the output handler. An empty file name yields a StdOutputHandler and any other name a
 * FileOutputHandler for that name; both get the given display context.
 */
#include "OutputHandlerFactory.h"

#include "FileOutputHandler.h"
#include "StdOutputHandler.h"

std::shared_ptr<OutputHandler> OutputHandlerFactory(const std::string& fileName,
                                                    std::shared_ptr<DisplayContext> displayContext) {
    if (fileName.empty()) {
        return std::make_shared<StdOutputHandler>(std::move(displayContext));
    }
    return std::make_shared<FileOutputHandler>(fileName, std::move(displayContext));
}
