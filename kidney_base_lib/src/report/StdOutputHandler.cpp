#include "report/StdOutputHandler.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "frame/EndingSignals.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

StdOutputHandler::StdOutputHandler(std::shared_ptr<DisplayContext> displayContext, std::ostream& out) : out_(out) {
    SetDisplayContext(std::move(displayContext));
}

void StdOutputHandler::Output() {
    const std::string text = Render("StdOutputHandler::Output");
    errno = 0;
    out_ << text;
    out_.flush();
    if (!out_) {
        // A full device, a file-size limit, a closed standard output: the
        // report did not arrive whole.
        const int error = errno;
        const std::string message = "Cannot write the report to standard output";
        KRAISE(message + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()), message);
    }
    EndingSignals::Done();
}
