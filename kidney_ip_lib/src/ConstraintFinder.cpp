/*
 * Lists the files of one directory whose extension matches a given one, ignoring ASCII case, as
 * pairs of base name and full path. The constructor runs the search at once and raises when the
 * directory cannot be opened.
 */
#include "ConstraintFinder.h"

#include <dirent.h>

#include <memory>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

// Only the ASCII letters A to Z are lowered, whatever the locale.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

ConstraintFinder::ConstraintFinder(const std::string& directory, const std::string& extension) {
    Find(directory, extension);
}

void ConstraintFinder::Find(const std::string& directory, const std::string& extension) {
    KLOG(DEBUG) << "Finding files";
    if (!List(directory, extension, files_)) {
        KRAISE("Problems loading constraints when opening directory " + directory);
    }
}

bool ConstraintFinder::List(const std::string& directory, const std::string& extension, FileList& files) {
    // Closed on every way out, a failed allocation of the listing included.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), &::closedir);
    if (!listing) {
        return false;
    }
    std::string dir = directory;
    // A trailing slash is dropped so joined paths get a single separator: "dir/" and "x.py" give
    // "dir/x.py".
    if (!dir.empty() && dir.back() == '/') {
        dir.pop_back();
    }
    const std::string wanted = Lower(extension);
    // Entries come in whatever order readdir returns them, so the list follows directory order,
    // not name order.
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        const auto dot = name.rfind('.');
        // The extension is the text after the last dot, so "a.b.PY" matches "py" and is listed as
        // "a.b". Names with no dot are skipped.
        if (dot == std::string::npos || Lower(name.substr(dot + 1)) != wanted) {
            continue;
        }
        files.emplace_back(name.substr(0, dot), dir + "/" + name);
    }
    return true;
}
