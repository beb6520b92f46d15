#ifndef KIDNEY_EXCEPTION_H
#define KIDNEY_EXCEPTION_H

#include <exception>
#include <string>

// The one error type the program raises.  It carries a message and whether
// its "ERROR" record was written where it was raised (RaiseAt); the run
// sequence catches it, shows the message to the user and writes the record
// of a failure raised without one.
class KidneyException : public std::exception {
public:
    explicit KidneyException(std::string message, bool logged = false)
        : message_(std::move(message)), logged_(logged) {}
    const char* what() const noexcept override { return message_.c_str(); }
    // Whether the failure's "ERROR" record has been written.
    bool Logged() const noexcept { return logged_; }

private:
    std::string message_;
    bool logged_;
};

#endif
