#ifndef KIDNEY_RAISE_H
#define KIDNEY_RAISE_H

#include <string>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/SourcePlace.h"

// The one way to raise an error with a record of its own: an "ERROR" record
// written at the place of the call, then a KidneyException that says it was
// recorded.  Errors raised without a record throw KidneyException
// themselves; the run sequence records their message when it reports them.

// Writes the record `record` at `where` and throws a KidneyException
// carrying `message`; the second form records the message itself.  For a
// helper that builds the texts of several callers: it takes the caller's
// KHERE and ends here.
[[noreturn]] void RaiseAt(SourcePlace where, const std::string& record, const std::string& message);
[[noreturn]] void RaiseAt(SourcePlace where, const std::string& message);

// KRAISE(message): the record and the exception carry the same text.
// KRAISE(record, message): the record says more than (or other than) the
// exception, which carries `message`.
#define KRAISE(...) RaiseAt(KHERE, __VA_ARGS__)

#endif
