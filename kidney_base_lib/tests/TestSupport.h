#ifndef KIDNEY_BASE_TEST_SUPPORT_H
#define KIDNEY_BASE_TEST_SUPPORT_H

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/Log.h"

// A file with the given content under the system's temporary directory,
// removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& content, const std::string& suffix = ".txt") {
        static std::atomic<int> counter{0};
        path_ = "/tmp/kidney_base_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + suffix;
        std::ofstream out(path_, std::ios::binary);
        out << content;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Sends log records to a file of its own, at every level, for the lifetime
// of the object; Text() answers what was written.  Logging is off again
// afterwards (the tests' default).
class LogCapture {
public:
    LogCapture() : file_("") {
        Log::FileName = file_.Path();
        Log::CurrentLevel = static_cast<int>(LogLevel::DEBUG);
    }
    ~LogCapture() {
        Log::FileName = "";
        Log::CurrentLevel = static_cast<int>(LogLevel::INFO);
    }
    std::string Text() const {
        std::ifstream in(file_.Path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // True when a record of the level ends with exactly the message.
    bool Has(const std::string& level, const std::string& message) const {
        const std::string text = Text() + "\n";
        const std::string head = " : " + level + " : ";
        for (std::string::size_type pos = 0; (pos = text.find(head, pos)) != std::string::npos; ++pos) {
            const auto tab = text.find('\t', pos);
            const auto end = text.find("\n- ", pos);
            if (tab != std::string::npos && text.compare(tab + 1, message.size(), message) == 0 &&
                (tab + 1 + message.size() == end || tab + 1 + message.size() == text.size() - 1)) {
                return true;
            }
        }
        return false;
    }

private:
    TempFile file_;
};

#endif
