#ifndef ILO_EXCEPTION_H
#define ILO_EXCEPTION_H

#include <exception>
#include <string>

// Every error of the modelling layer: a misused handle (empty, ended, or from
// another environment), a bad argument, or a solution asked for when the last
// solve found none.  The message says which.
class IloException : public std::exception {
public:
    explicit IloException(std::string message) : message_(std::move(message)) {}
    const char* getMessage() const noexcept { return message_.c_str(); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

#endif
