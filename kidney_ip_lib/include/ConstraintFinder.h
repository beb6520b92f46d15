#ifndef KIDNEY_CONSTRAINT_FINDER_H
#define KIDNEY_CONSTRAINT_FINDER_H

#include <string>
#include <utility>
#include <vector>

// Lists the criterion scripts of a directory: every entry whose extension
// (the text after the last ".") equals the wanted one, letters compared
// without case, in the order the operating system lists the directory.  Each
// file is (name without its extension, in its own case; directory + "/" +
// file name).  A directory that cannot be opened logs at "ERROR" and raises.
class ConstraintFinder {
public:
    using FileList = std::vector<std::pair<std::string, std::string>>;

    // Lists the directory at once.
    ConstraintFinder(const std::string& directory, const std::string& extension);
    virtual ~ConstraintFinder() = default;

    const FileList& Files() const { return files_; }

    // The same listing, appended to files, without a record: false when the
    // directory cannot be opened.
    static bool List(const std::string& directory, const std::string& extension, FileList& files);

private:
    void Find(const std::string& directory, const std::string& extension);

    FileList files_;
};

#endif
