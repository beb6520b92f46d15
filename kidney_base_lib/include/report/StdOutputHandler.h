#ifndef KIDNEY_STD_OUTPUT_HANDLER_H
#define KIDNEY_STD_OUTPUT_HANDLER_H

#include "report/OutputHandler.h"

// Writes the report to standard output; a write that fails (a full device,
// a closed standard output) is an "ERROR" record and a KidneyException.
class StdOutputHandler : public OutputHandler {
public:
    explicit StdOutputHandler(std::shared_ptr<DisplayContext> displayContext);

    void Output() override;
};

#endif
