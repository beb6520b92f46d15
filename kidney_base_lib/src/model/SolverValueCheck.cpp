/*
 * Rejects values that a solver cannot take. CheckColumns tests each value of a column array with
 * Acceptable and hands any failing value to Refuse. Refuse formats the value and kLimit into a
 * sentence and passes it to RaiseAt with the caller's source place.
 */
#include "model/SolverValueCheck.h"

#include <cctype>
#include <cstdio>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

void SolverValueCheck::CheckColumns(const double* values, int count, const std::string& source, const char* what) {
    for (int k = 0; k < count; ++k) {
        if (!Acceptable(values[k])) {
            // The message names the column by index; for example, what = "objective" gives "the
            // objective of column 5".
            Refuse(KHERE, values[k], source, std::string("the ") + what + " of column " + std::to_string(k));
        }
    }
}

void SolverValueCheck::Refuse(SourcePlace where, double value, const std::string& source, const std::string& what) {
    char number[32];
    // 0/0 prints as "-nan": a NaN has no sign worth showing.
    std::snprintf(number, sizeof number, "%.6g", std::isnan(value) ? std::fabs(value) : value);
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", kLimit);
    std::string message = source + " gives the solver " + what + " = " + number +
                          ": a solver takes only finite numbers below " + limit + " in magnitude";
    // The source text opens the sentence, so its first letter is capitalised.
    if (!message.empty()) message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    RaiseAt(where, message);
}
