#ifndef KIDNEY_RUN_FILES_H
#define KIDNEY_RUN_FILES_H

#include <string>
#include <utility>
#include <vector>

// The files a run reads or writes (the pool, the log, the configuration,
// the scripts, the templates), each with what it is to the run, and the
// checks that neither the log nor the report is written over another of
// them.
//
// Two names are the same file when they lead to one regular file, by device
// and inode, whatever the names and links that lead to it; for a file not
// made yet (the log), when they name it in the same directory.  A name that
// leads to no regular file (a device, a pipe, a terminal behind
// /dev/stdout) is written through as it is and clashes with nothing.
class RunFiles {
public:
    // what: how a message names the file ("pool", "log file"); an empty
    // path is no file.
    void Add(const std::string& what, const std::string& path);

    // When the log file `log` is one of the files: switches the log off (no
    // record can be written there) and raises a KidneyException, without a
    // record, naming both.
    void CheckLog(const std::string& log) const;
    // Raises (an "ERROR" record and a KidneyException naming both) when the
    // report file `output` is one of the files.
    void CheckOutput(const std::string& output) const;
    // The same for the report written to standard output, open as
    // `descriptor`.
    void CheckStandardOutput(int descriptor) const;

private:
    std::vector<std::pair<std::string, std::string>> files_;  // (what, path)
};

#endif
