// Every test program runs in folders of its own: nothing a test renders, reports or caches
// lands in the Documents folder of whoever runs the tests or in the shared temporary folder
// (the private cache folder lives there), a machine that has no work folder yet runs them
// alike, and all of it goes when the program ends. A test that wants a particular folder sets
// TESSARION_HOME or TMPDIR itself.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

struct TPrivateFolders {
    std::string Root;
    pid_t Owner = 0;
    std::string OldTmp;
    bool HadTmp = false;

    TPrivateFolders() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "tess-test-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) return;
        Root = pattern;
        Owner = getpid();
        if (const char* old = std::getenv("TMPDIR")) {
            HadTmp = true;
            OldTmp = old;
        }
        std::filesystem::create_directories(Root + "/tmp", ec);
        std::filesystem::create_directories(Root + "/work", ec);
        setenv("TMPDIR", (Root + "/tmp").c_str(), 1);
        if (!std::getenv("TESSARION_HOME")) setenv("TESSARION_HOME", (Root + "/work/").c_str(), 1);
    }
    ~TPrivateFolders() {
        // Only the process that made them removes them (not a child that ends by exit()).
        if (Root.empty() || getpid() != Owner) return;
        if (HadTmp)
            setenv("TMPDIR", OldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
};

// Made before, and removed after, every other object of the program that lives as long as it
// (a shared test folder among them).
const TPrivateFolders privateFolders __attribute__((init_priority(101)));

} // namespace
