#ifndef KIDNEY_LOG_LINE_BUFFER_H
#define KIDNEY_LOG_LINE_BUFFER_H

#include <streambuf>
#include <string>

#include "frame/Log.h"

// A stream buffer that writes every line it receives as one log record of
// its level; a last line without a line end is written when the buffer is
// destroyed, empty lines are dropped.  Hand a std::ostream on it to a
// library that writes its progress to a stream, to have that progress in
// the log and never on standard output.
class LogLineBuffer : public std::streambuf {
public:
    explicit LogLineBuffer(LogLevel level = LogLevel::INFO) : level_(level) {}
    ~LogLineBuffer() override;
    LogLineBuffer(const LogLineBuffer&) = delete;
    LogLineBuffer& operator=(const LogLineBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;

private:
    void WriteLine();

    LogLevel level_;
    std::string line_;
};

#endif
