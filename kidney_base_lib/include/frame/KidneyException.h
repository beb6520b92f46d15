#ifndef KIDNEY_EXCEPTION_H
#define KIDNEY_EXCEPTION_H

#include <exception>
#include <string>

// The one error type the program raises.  It carries a message and nothing
// else; the run sequence catches it and shows the message to the user.
class KidneyException : public std::exception {
public:
    explicit KidneyException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

#endif
