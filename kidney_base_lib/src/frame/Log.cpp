#include "frame/Log.h"

#include <cstdio>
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
        case 0:
            return "ERROR";
        case 1:
            return "WARNING";
        case 2:
            return "INFO";
        case 3:
            return "DEBUG";
        default:
            return "UNKNOWN";
    }
}

std::string Log::Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return std::string();
    }
    return FormatTime(local);
}

std::string Log::FormatTime(const std::tm& time) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = time.tm_wday >= 0 && time.tm_wday < 7 ? kDays[time.tm_wday] : "???";
    const char* month = time.tm_mon >= 0 && time.tm_mon < 12 ? kMonths[time.tm_mon] : "???";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %04d", day, month, time.tm_mday, time.tm_hour,
                  time.tm_min, time.tm_sec, time.tm_year + 1900);
    return buffer;
}

std::string Log::BaseName(const std::string& path) {
    std::string::size_type pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}
