#ifndef KIDNEY_TEST_SUPPORT_PROCESS_GROUPS_H
#define KIDNEY_TEST_SUPPORT_PROCESS_GROUPS_H

#include <dirent.h>
#include <signal.h>
#include <sys/types.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The state letter and process group of a process, from /proc/PID/stat;
// false when it cannot be read (the process has gone).
inline bool ProcessStat(const std::string& pid, char& state, long& processGroup) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t name = stat.rfind(')');  // the command's name may hold anything
    if (name == std::string::npos) return false;
    std::istringstream fields(stat.substr(name + 1));
    long parent = 0;
    return static_cast<bool>(fields >> state >> parent >> processGroup);
}

// How many processes of the process group have not ended (a zombie has
// ended, whoever is to reap it), from /proc; -1 when /proc cannot be read.
inline int LiveInGroup(pid_t group) {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return -1;
    int live = 0;
    while (const dirent* entry = readdir(processes)) {
        if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) == 0) continue;
        char state = 0;
        long processGroup = 0;
        if (ProcessStat(entry->d_name, state, processGroup) && processGroup == group && state != 'Z') ++live;
    }
    closedir(processes);
    return live;
}

// Whether the group has no process left within a few seconds (a killed
// process takes a moment to go).  A group nobody was ever in passes: a
// test that must see processes go looks at them by their ids
// (ProcessesEnd), having seen them run.
inline bool GroupEnds(pid_t group) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LiveInGroup(group) != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether the process runs: it exists and has not ended (a zombie has ended).
inline bool ProcessRunning(pid_t pid) {
    char state = 0;
    long processGroup = 0;
    return pid > 0 && ProcessStat(std::to_string(pid), state, processGroup) && state != 'Z';
}

// How many of the processes run.
inline int RunningOf(const std::vector<pid_t>& pids) {
    int running = 0;
    for (const pid_t pid : pids) running += ProcessRunning(pid) ? 1 : 0;
    return running;
}

// Whether none of the processes runs within a few seconds.
inline bool ProcessesEnd(const std::vector<pid_t>& pids) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (RunningOf(pids) != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Ends those of the processes that still run (a test's cleanup).
inline void EndProcesses(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        if (ProcessRunning(pid)) kill(pid, SIGKILL);
    }
}

// The process ids in a text, as a command writes them ("echo $$ $!").
inline std::vector<pid_t> PidsIn(const std::string& text) {
    std::istringstream in(text);
    std::vector<pid_t> pids;
    for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

#endif
