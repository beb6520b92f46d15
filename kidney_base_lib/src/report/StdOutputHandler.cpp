#include "report/StdOutputHandler.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <ext/stdio_sync_filebuf.h>
#include <iostream>
#include <string>

#include "frame/EndingSignals.h"
#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

StdOutputHandler::StdOutputHandler(std::shared_ptr<DisplayContext> displayContext, std::ostream& out) : out_(out) {
    SetDisplayContext(std::move(displayContext));
}

namespace {

// The descriptor a stream writes through, or -1 for a stream without one.
int DescriptorOf(std::ostream& out) {
    std::streambuf* const buffer = out.rdbuf();
    if (auto* file = dynamic_cast<__gnu_cxx::stdio_filebuf<char>*>(buffer)) return file->fd();
    if (auto* file = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<char>*>(buffer)) return fileno(file->file());
    return -1;
}

}  // namespace

void StdOutputHandler::Output() {
    const std::string text = Render("StdOutputHandler::Output");
    errno = 0;
    // What the stream holds goes first.
    out_.flush();
    int error = errno;
    const int fd = DescriptorOf(out_);
    if (out_ && fd >= 0) {
        // Done as the last byte goes: see EndingSignals::WriteWork.
        error = EndingSignals::WriteWork(fd, text.data(), text.size());
    } else if (out_) {
        out_ << text;
        out_.flush();
        error = errno;
        if (out_) EndingSignals::Done();
    }
    if (!out_ || error != 0) {
        // A full device, a file-size limit, a closed standard output: the
        // report did not arrive whole.
        const std::string message = "Cannot write the report to standard output";
        KRAISE(message + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()), message);
    }
}
