#ifndef KIDNEY_STD_OUTPUT_HANDLER_H
#define KIDNEY_STD_OUTPUT_HANDLER_H

#include <iostream>
#include <ostream>

#include "report/OutputHandler.h"

// Writes the report to standard output (std::cout, or the stream given for
// it); a write that fails (a full device, a closed standard output) is an
// "ERROR" record and a KidneyException.  Once the whole report is out, the
// process's work is done: written through the stream's descriptor, as its
// last byte goes (EndingSignals::WriteWork).
class StdOutputHandler : public OutputHandler {
public:
    explicit StdOutputHandler(std::shared_ptr<DisplayContext> displayContext, std::ostream& out = std::cout);

    void Output() override;

private:
    std::ostream& out_;
};

#endif
