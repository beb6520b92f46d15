/*
 * Stream buffer that gathers written characters into one line and logs each finished line at its
 * set level; carriage returns and empty lines are never logged.
 */
#include "frame/LogLineBuffer.h"

// A last line with no newline is still logged when the buffer is destroyed.
LogLineBuffer::~LogLineBuffer() { WriteLine(); }

LogLineBuffer::int_type LogLineBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    if (ch == '\n') {
        WriteLine();
    } else if (ch != '\r') {
        line_ += ch;
    }
    return c;
}

void LogLineBuffer::WriteLine() {
    if (!line_.empty() && LogEnabled(level_)) {
        Log().Get(level_, __FILE__, __LINE__) << line_;
    }
    line_.clear();
}
