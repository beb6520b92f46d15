#include "frame/Log.h"

#include <ctime>
#include <mutex>

std::string Log::FileName = "kidney_log.txt";
int Log::CurrentLevel = static_cast<int>(LogLevel::INFO);

namespace {

// Held while a record goes to the file, so that records written on several
// threads at once land whole, one after the other.
std::mutex& FileMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

Log::Log() {
    if (!FileName.empty()) {
        stream_.open(FileName, std::ios::out | std::ios::app);
    }
    record_.precision(15);
}

Log::~Log() {
    if (!stream_.is_open()) {
        return;
    }
    // A record that cannot be copied out (no memory left) is dropped, as one
    // the file refuses.
    try {
        const std::string text = record_.str();
        std::lock_guard<std::mutex> lock(FileMutex());
        stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
        stream_.close();
    } catch (...) {
    }
}

std::ostream& Log::Get(LogLevel level, const char* file, int line) {
    record_ << '\n'
            << "- " << Timestamp() << " : " << LevelName(level) << " : "
            << "[" << BaseName(file ? file : "") << ":" << line << "]\t";
    return record_;
}

void Log::SetLogFile(const std::string& fileName) { FileName = fileName; }

std::string Log::LevelName(int level) {
    switch (level) {
        case 0: return "ERROR";
        case 1: return "WARNING";
        case 2: return "INFO";
        case 3: return "DEBUG";
        default: return "UNKNOWN";
    }
}

std::string Log::Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    if (asctime_r(&local, buffer) == nullptr) {
        return std::string();
    }
    std::string text(buffer);
    std::string result;
    for (char c : text) {
        if (c != '\n' && c != '\r') result += c;
    }
    return result;
}

std::string Log::BaseName(const std::string& path) {
    std::string::size_type pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}
