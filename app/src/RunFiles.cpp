#include "RunFiles.h"

#include <sys/stat.h>

#include "frame/KidneyException.h"
#include "frame/Log.h"
#include "frame/Raise.h"

namespace {

// Which file a path leads to: a file that exists by its device and inode,
// one not made yet by its directory's and its own name.
struct Identity {
    enum class Kind { kNone, kFile, kOther, kUnmade } kind = Kind::kNone;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // kUnmade only

    bool Same(const Identity& other) const {
        return kind == other.kind && (kind == Kind::kFile || kind == Kind::kUnmade) && device == other.device &&
               inode == other.inode && name == other.name;
    }
};

Identity IdentityOf(const std::string& path) {
    Identity identity;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        identity.kind = S_ISREG(info.st_mode) ? Identity::Kind::kFile : Identity::Kind::kOther;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : path.substr(0, slash);
    identity.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (identity.name.empty() || identity.name == "." || identity.name == ".." || stat(directory.c_str(), &info) != 0) {
        return identity;
    }
    identity.kind = Identity::Kind::kUnmade;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

}  // namespace

void RunFiles::Add(const std::string& what, const std::string& path) {
    if (!path.empty()) files_.emplace_back(what, path);
}

void RunFiles::CheckOutput(const std::string& output) const {
    const Identity target = IdentityOf(output);
    if (target.kind != Identity::Kind::kFile && target.kind != Identity::Kind::kUnmade) return;
    for (const auto& file : files_) {
        if (target.Same(IdentityOf(file.second))) {
            KRAISE("Cannot write the report to " + output + ": it is the " + file.first + " " + file.second);
        }
    }
}
