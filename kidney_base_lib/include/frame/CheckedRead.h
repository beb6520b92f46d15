#ifndef KIDNEY_CHECKED_READ_H
#define KIDNEY_CHECKED_READ_H

#include <ios>
#include <istream>
#include <string>

// Reading whole files where a read that fails is an error, never an early
// end of the text.  A file stream's buffer throws std::ios_base::failure when
// the system's read fails (an I/O error, a directory); an istream catches it
// and only sets badbit, which a read loop takes for the end of the file, and
// it does the same with std::bad_alloc when a line outgrows the memory.
class CheckedRead {
public:
    // Makes every failed read of the stream throw what made it fail (the
    // buffer's std::ios_base::failure, std::bad_alloc) instead of setting
    // badbit quietly.
    static void RaiseOnFailure(std::istream& in);

    // The rest of the stream as one text.  A failed read throws what the
    // stream's buffer threw, std::bad_alloc when the text does not fit in
    // memory, whatever the stream's exception mask.
    static std::string ReadAll(std::istream& in);

    // "<what>: <reason>", the reason being the system's text for the failed
    // read ("Input/output error"): the message of the error to raise.
    static std::string Message(const std::string& what, const std::ios_base::failure& failure);
};

#endif
