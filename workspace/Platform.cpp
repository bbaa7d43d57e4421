/*
 * POSIX services for the computer the program runs on. They spawn a command and wait for it,
 * search PATH, set the nice value of every thread, size the image cache from physical memory,
 * delete signature cache files and ask the system to power off. The functions share no state and
 * can be called in any order. ShutdownComputer takes its command runner as a parameter, so any
 * runner can be handed in in place of the default RunCommand; failures are logged or shown instead
 * of thrown.
 */
#include "workspace/Platform.h"

#include "base/Log.h"
#include "ui/Dialogs.h"
#include "base/Numbers.h"
#include "base/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tess {

// argv[0] is both the name posix_spawnp looks up in PATH and the child's first argument. An empty
// argv gives -1 without starting anything.
int RunCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // posix_spawnp takes non-const char pointers, hence the cast. The pointers come from argv's
    // strings, which are not changed before the wait returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // The wait is restarted when a signal interrupts it; any other wait error gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by a signal gives -1, the same value as a spawn failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FindInPath(const std::string& program) {
    // A name containing a slash is not searched: it is returned as given when it is executable,
    // otherwise empty.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= lets a trailing empty entry be visited; empty entries are skipped. For example
    // "/a::/b" tries "/a" and "/b" only.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        // After the last entry, end equals the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return {};
}

// Level 2 and any other unknown level get nice 0.
int NiceValueOfPriority(int level) {
    switch (level) {
    case 1: return -10; // high
    case 3: return 19;  // idle
    default: return 0;  // normal
    }
}

bool SetProcessPriority(int level) {
    const int nice = NiceValueOfPriority(level);
    // On Linux a nice value belongs to a thread: set it on every thread of the process, so the
    // window thread and the render thread follow alike (new threads inherit it).
    bool ok = true;
    int firstError = 0;
    // Each entry of /proc/self/task is a thread id. When that folder cannot be opened, only the
    // calling thread (who 0) is changed.
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            // Skips "." and "..".
            if (e->d_name[0] == '.') continue;
            id_t tid = id_t(std::strtol(e->d_name, nullptr, 10));
            if (setpriority(PRIO_PROCESS, tid, nice) != 0) {
                ok = false;
                // Only the first errno is kept, so the log names the first failure even when later
                // threads fail too.
                if (!firstError) firstError = errno;
            }
        }
        closedir(d);
    } else if (setpriority(PRIO_PROCESS, 0, nice) != 0) {
        ok = false;
        firstError = errno;
    }
    if (!ok)
        LogError("SetPriority", "cannot set the process priority to " + std::to_string(level) + " (nice " +
                                    std::to_string(nice) + "): " + std::strerror(firstError));
    return ok;
}

std::int64_t PhysicalMemoryKB() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    // When sysconf cannot tell, the cap itself is assumed.
    if (pages <= 0 || pageSize <= 0) return 2000000;
    // The page size is turned into KB first. For example 1,000,000 pages of 4096 bytes give
    // 4,000,000 KB, which the cap lowers to 2,000,000.
    std::int64_t kb = std::int64_t(pages) * (std::int64_t(pageSize) / 1024);
    return std::min<std::int64_t>(kb, 2000000);
}

TImageCacheLimits ImageCacheLimits(std::int64_t memoryKB) {
    // Worked example: 2,000,000 KB gives 2000 MB, so Max 1000 and Default 500. With 100 KB, mb is
    // 0, so Max is 0 and Default is 1.
    memoryKB = std::clamp<std::int64_t>(memoryKB, 0, 2000000);
    const int mb = int(memoryKB / 1000);
    return {mb / 2, std::max(1, mb / 4)};
}

int ImageCacheSizeFromSetting(const std::string& stored, const TImageCacheLimits& limits) {
    const auto v = ParseInteger<long>(TrimView(stored));
    if (!v) return limits.Default;
    // The upper bound is at least 1, so the clamp range stays valid when Max is 0. With Max 1000:
    // "abc" gives Default, "5000" gives 1000, and "0" gives 1.
    return int(std::clamp<long>(*v, 1, std::max(1, limits.Max)));
}

int ClearSignatureCache(const std::string& cacheFolder) {
    if (cacheFolder.empty()) return 0;
    std::string folder = cacheFolder;
    if (folder.back() != '/') folder += '/';
    DIR* d = opendir(folder.c_str());
    if (!d) return 0;
    auto endsWith = [](const std::string& s, const char* suffix) {
        std::size_t n = std::strlen(suffix);
        // The name must be strictly longer than the suffix, so a file named just ".mem" is not
        // matched.
        return s.size() > n && s.compare(s.size() - n, n, suffix) == 0;
    };
    int removed = 0;
    const uid_t me = geteuid();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (!endsWith(name, ".mem") && !endsWith(name, ".mem.jpg")) continue;
        std::string path = folder + name;
        struct stat st {};
        // lstat does not follow links, so a link with a cache-like name is skipped and not its
        // target. Files owned by other users are skipped too.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
        if (unlink(path.c_str()) == 0) ++removed;
    }
    closedir(d);
    return removed;
}

bool ShutdownComputer(IDialogs& dialogs, const TCommandRunner& run) {
    Log(ShutdownNotice);
    // The notice is logged before the command runs; only an exit status of 0 counts as success.
    if (run({"systemctl", "poweroff"}) == 0) return true;
    LogError("ShutdownComputer", "systemctl poweroff failed");
    dialogs.ShowError(ShutdownFailedMessage);
    return false;
}

} // namespace tess
