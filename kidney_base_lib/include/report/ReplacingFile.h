#ifndef KIDNEY_REPLACING_FILE_H
#define KIDNEY_REPLACING_FILE_H

#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "frame/SourcePlace.h"

// A file written in full or not at all.  The text goes to a new temporary
// file beside the target (same directory, the target's name followed by "."
// and six random characters, the name cut short where the whole would be
// longer than the directory takes), which Commit flushes to disk and renames
// over the target.  Until then, and whenever anything fails, the target stays
// exactly as it was and the temporary file is removed.
//
// The new file keeps the permission bits of the file it replaces (a new one
// gets the usual ones under the umask); a symbolic link to a file stays a
// link and the file it leads to is replaced.  A target that exists and is
// no regular file (a device such as /dev/null, a pipe) is written directly,
// opened as it is.  So is a name of one of the process's descriptors
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, a link to one):
// the text goes through that descriptor, wherever it leads, so that a file a
// shell opened for appending (>>) gets the text appended.  Nothing is ever
// truncated or renamed then: such a target (Direct) takes its whole text at
// once (WriteWhole), which is in place as its last byte goes
// (EndingSignals::WriteWork).
//
// Every failure is an "ERROR" record and a KidneyException naming the
// target and the system's reason.
//
// The temporary file is guarded (EndingSignals::MakeGuardedFile) while it
// exists: in a process whose ending signals the EndingSignals thread takes,
// such as the program, the signal removes it before it ends the process.
// Commit puts the text in place as one step with EndingSignals::Done: a
// signal after it ends the process with status 0.  A target written
// directly is in place once WriteWhole has written it.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary file, written as the text is made; not for a target
    // written directly.
    std::ostream& Stream() { return *stream_; }
    // Whether the target is written directly: what is written stays there
    // even when Commit is never called.
    bool Direct() const { return direct_ >= 0; }
    // The whole text through a target written directly.
    void WriteWhole(const std::string& text);
    // Puts the written text in the target's place (a target written
    // directly: closes the descriptor).
    void Commit();

private:
    // Writes through fd, which it then owns.
    void WriteDirectly(int fd);
    [[noreturn]] void Fail(SourcePlace where, const std::string& what, int error) const;

    std::string target_;                      // as given, for the messages
    std::string path_;                        // the file replaced (a link's destination)
    std::string temporary_;                   // empty when the target is written directly
    int direct_ = -1;                         // the descriptor of a target written directly
    std::unique_ptr<std::streambuf> buffer_;  // on the temporary file
    std::unique_ptr<std::ostream> stream_;
    bool committed_ = false;
};

#endif
