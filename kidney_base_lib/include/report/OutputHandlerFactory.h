#ifndef KIDNEY_OUTPUT_HANDLER_FACTORY_H
#define KIDNEY_OUTPUT_HANDLER_FACTORY_H

#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "report/OutputHandler.h"

// The output handler for the command line's "output" option: a
// StdOutputHandler writing to standardOutput when the file name is empty,
// otherwise a FileOutputHandler for that name.  Never fails (the file is opened only by Output).  The
// caller holds the handler; it shares the display context.
std::shared_ptr<OutputHandler> OutputHandlerFactory(const std::string& fileName,
                                                    std::shared_ptr<DisplayContext> displayContext,
                                                    std::ostream& standardOutput = std::cout);

#endif
