#ifndef KIDNEY_RESERVED_STDOUT_H
#define KIDNEY_RESERVED_STDOUT_H

#include <memory>
#include <ostream>
#include <streambuf>

// Keeps the process's standard output for the report alone while it lives.
// File descriptor 1, and with it printf, std::cout, a script's print and
// io.write, a library's messages and the commands a script starts, goes to
// standard error; Stream() writes to the standard output the process was
// given (a descriptor of its own, closed in the commands it starts).  What
// was written before is flushed to where it was meant to go; once gone,
// descriptor 1 is the standard output again.
//
// When standard output is not open, nothing changes and Stream() is
// std::cout.  When standard error is not open, descriptor 1 goes to
// /dev/null.
class ReservedStdout {
public:
    ReservedStdout();
    ~ReservedStdout();
    ReservedStdout(const ReservedStdout&) = delete;
    ReservedStdout& operator=(const ReservedStdout&) = delete;

    std::ostream& Stream();
    // The descriptor Stream() writes to; -1 when standard output is not open.
    int Descriptor() const { return kept_; }

private:
    int kept_ = -1;  // the original standard output
    std::unique_ptr<std::streambuf> buffer_;
    std::unique_ptr<std::ostream> stream_;
};

#endif
