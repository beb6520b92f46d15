/*
 * Compares paths by what stat reports: each check takes the identity of its target, and Find walks
 * the added files, taking each one's identity afresh and returning the first match. An existing
 * target matches by device and inode, one not made yet by its directory's device and inode plus
 * its last name component, and anything else matches nothing.
 */
#include "RunFiles.h"

#include <sys/stat.h>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

// Which file a path leads to: a file that exists by its device and inode,
// one not made yet by its directory's and its own name.
struct Identity {
    // kNone when the path and its directory cannot be statted or the last component is unusable;
    // kOther for an existing file that is not regular.
    enum class Kind { kNone, kFile, kOther, kUnmade } kind = Kind::kNone;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // kUnmade only

    bool Checked() const { return kind == Kind::kFile || kind == Kind::kUnmade; }
    bool Same(const Identity& other) const {
        // Kinds must agree, so an existing file never matches a name not yet made; name is empty
        // for kFile, so it does not affect that comparison.
        return kind == other.kind && Checked() && device == other.device && inode == other.inode && name == other.name;
    }
};

Identity OfStatus(const struct stat& info) {
    Identity identity;
    identity.kind = S_ISREG(info.st_mode) ? Identity::Kind::kFile : Identity::Kind::kOther;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

Identity IdentityOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return OfStatus(info);
    Identity identity;
    const std::string::size_type slash = path.rfind('/');
    // For example "logs/run.log" gives directory "logs" and name "run.log", "/run.log" gives "/"
    // and "run.log", and "run.log" gives ".".
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : path.substr(0, slash);
    identity.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A trailing slash leaves an empty name, and "." or ".." names a directory, so these stay
    // kNone.
    if (identity.name.empty() || identity.name == "." || identity.name == ".." || stat(directory.c_str(), &info) != 0) {
        return identity;
    }
    identity.kind = Identity::Kind::kUnmade;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

Identity IdentityOf(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 ? OfStatus(info) : Identity();
}

using File = std::pair<std::string, std::string>;

// The file of `files` that `identity` is, or nullptr.
const File* Find(const std::vector<File>& files, const Identity& identity) {
    // A kNone or kOther target returns here without statting any added file.
    if (!identity.Checked()) return nullptr;
    for (const auto& file : files) {
        // Each added path is statted at check time, not at Add, so a file made in between is seen
        // as it now is.
        if (identity.Same(IdentityOf(file.second))) return &file;
    }
    return nullptr;
}

}  // namespace

void RunFiles::Add(const std::string& what, const std::string& path) {
    if (!path.empty()) files_.emplace_back(what, path);
}

void RunFiles::CheckLog(const std::string& log) const {
    if (log.empty()) return;
    if (const auto* file = Find(files_, IdentityOf(log))) {
        // `log` may be the log's own name, which the switch empties.
        const std::string message =
            "Cannot write the log to " + log + ": it is the " + file->first + " " + file->second;
        Log::SetLogFile("");
        throw KidneyException(message);
    }
}

void RunFiles::CheckOutput(const std::string& output) const {
    if (const auto* file = Find(files_, IdentityOf(output))) {
        KRAISE("Cannot write the report to " + output + ": it is the " + file->first + " " + file->second);
    }
}

void RunFiles::CheckStandardOutput(int descriptor) const {
    if (const auto* file = Find(files_, IdentityOf(descriptor))) {
        KRAISE("Cannot write the report to standard output: it is the " + file->first + " " + file->second);
    }
}
