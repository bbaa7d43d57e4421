// Services of the computer the program runs on: process priority, memory size, running
// system commands, the signature cache files, and switching the computer off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

class IDialogs;

// Runs a program with its arguments (argv[0] is looked up in PATH, no shell) and waits;
// gives its exit status, or -1 when it could not be started or did not exit normally.
using TCommandRunner = std::function<int(const std::vector<std::string>& argv)>;
int RunCommand(const std::vector<std::string>& argv);
// The full path of a program found in PATH, empty when there is none.
std::string FindInPath(const std::string& program);

// Process priority as the settings store it: 1 high, 2 normal, 3 low (idle).
// The nice value each level asks for.
int NiceValueOfPriority(int level);
// Applies a level to every thread of the process. Raising the priority is usually not
// permitted to a normal user: the failure is logged ("ERROR SetPriority, ...") and false is
// returned; the program goes on at the priority it has.
bool SetProcessPriority(int level);

// Physical memory in KB, at most 2,000,000.
std::int64_t PhysicalMemoryKB();
// The memory cache slider's upper limit and default in MB for a physical memory in KB.
struct TImageCacheLimits {
    int Max;
    int Default;
};
TImageCacheLimits ImageCacheLimits(std::int64_t memoryKB);
// The cache size to use at start from the stored text: a number limited to the maximum (and
// to at least 1), the default when it is not a number.
int ImageCacheSizeFromSetting(const std::string& stored, const TImageCacheLimits& limits);

// Deletes the cell image signature cache: the regular files ending in ".mem" or ".mem.jpg"
// that this user owns, directly in the given (private) cache folder. Returns how many went.
int ClearSignatureCache(const std::string& cacheFolder);

// The texts shown when switching off fails.
inline constexpr const char* ShutdownFailedMessage = " Can't shudown computer.";
inline constexpr const char* ShutdownNotice = "Tessarion try to shutdown computer after finished render.";
// Asks the system to power off ("systemctl poweroff"). On failure shows the message through
// the dialogs and returns false; the program keeps running.
bool ShutdownComputer(IDialogs& dialogs, const TCommandRunner& run = RunCommand);

} // namespace tess
