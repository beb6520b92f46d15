#ifndef KIDNEY_TEST_SUPPORT_PROCESS_GROUPS_H
#define KIDNEY_TEST_SUPPORT_PROCESS_GROUPS_H

#include <dirent.h>
#include <sys/types.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// How many processes of the process group have not ended (a zombie has
// ended, whoever is to reap it), from /proc; -1 when /proc cannot be read.
inline int LiveInGroup(pid_t group) {
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return -1;
    int live = 0;
    while (const dirent* entry = readdir(processes)) {
        if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) == 0) continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        const std::size_t name = stat.rfind(')');  // the command's name may hold anything
        if (name == std::string::npos) continue;
        std::istringstream fields(stat.substr(name + 1));
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z') ++live;
    }
    closedir(processes);
    return live;
}

// Whether the group has no process left within a few seconds (a killed
// process takes a moment to go).
inline bool GroupEnds(pid_t group) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LiveInGroup(group) != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

#endif
