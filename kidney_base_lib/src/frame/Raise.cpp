/*
 * Logs the record at error level with the caller's file and line, then always throws a
 * KidneyException carrying the message.
 */
#include "frame/Raise.h"

void RaiseAt(SourcePlace where, const std::string& record, const std::string& message) {
    if (LogEnabled(LogLevel::ERROR)) {
        Log().Get(LogLevel::ERROR, where.file, where.line) << record;
    }
    throw KidneyException(message, true);
}

void RaiseAt(SourcePlace where, const std::string& message) { RaiseAt(where, message, message); }
