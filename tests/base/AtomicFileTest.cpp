/*
 * Checks the atomic file writer: a TAtomicFile writes to a hidden temporary file beside its target
 * and puts it in place only on Commit, and dropping it uncommitted or after Fail removes the
 * temporary and leaves the old file unchanged. WriteFileAtomic wraps this for a whole string,
 * keeping the old file's mode, following symbolic links, writing devices in place and refusing
 * fifos and folders. The ReplaceName mode instead puts a regular file with the asked-for mode at
 * the name itself, and CommitNew declines a name that is taken. A commit also removes temporaries
 * left by ended processes, RemoveDeadProcessFiles does the same for per-run files, and
 * OpenRegularFileStream opens only regular files for reading.
 */
#include "base/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tess::TAtomicFile;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make each test's folder its own, so parallel runs and
        // earlier failed runs do not collide.
        dir_ = fs::temp_directory_path() /
               ("atomic_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Every name in the folder: a leftover temporary file shows here.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static mode_t CurrentUmask() {
        // The umask can be read only by setting it, so it is set and then put straight back.
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, NewFileGetsContentAndTheModeAPlainCreateWouldGive) {
    std::string error;
    ASSERT_TRUE(tess::WriteFileAtomic(Path("a.txt"), "hello", &error)) << error;
    EXPECT_EQ(Read(Path("a.txt")), "hello");
    struct stat st {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    // A new file's mode is what a plain create would give: with umask 022 that is 0666 & ~022 =
    // 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~CurrentUmask());
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(AtomicFileTest, ReplacingKeepsTheModeOfTheOldFile) {
    Put(Path("a.txt"), "old");
    ::chmod(Path("a.txt").c_str(), 0640);
    ASSERT_TRUE(tess::WriteFileAtomic(Path("a.txt"), "new"));
    EXPECT_EQ(Read(Path("a.txt")), "new");
    struct stat st {};
    ASSERT_EQ(::stat(Path("a.txt").c_str(), &st), 0);
    // When a file is replaced, its mode is taken from the file it replaces and not from the umask.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(AtomicFileTest, UncommittedFileLeavesTheOldOneAndNoTemporary) {
    Put(Path("a.txt"), "old");
    {
        TAtomicFile f(Path("a.txt"));
        ASSERT_TRUE(f.IsOpen()) << f.Error();
        ASSERT_TRUE(f.Write("half of the new"));
        // Bytes written straight through Stream() go to the same temporary file as Write().
        std::fputs(" and more", f.Stream());
        // Until a commit, the new bytes exist only in the temporary file, and the target still
        // reads "old".
        EXPECT_TRUE(fs::exists(f.TempPath()));
        EXPECT_EQ(Read(Path("a.txt")), "old");
    }
    // When the file is destroyed without a commit, its temporary is removed and the old content
    // stays.
    EXPECT_EQ(Read(Path("a.txt")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(AtomicFileTest, StreamAndWriteCallsAppendInOrder) {
    TAtomicFile f(Path("a.txt"));
    ASSERT_TRUE(f.Write("one "));
    std::fputs("two ", f.Stream());
    ASSERT_TRUE(f.Write("three"));
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(Read(Path("a.txt")), "one two three");
}

TEST_F(AtomicFileTest, FailedFileIsNotCommitted) {
    Put(Path("a.txt"), "old");
    TAtomicFile f(Path("a.txt"));
    f.Write("new");
    // Fail marks the file as failed, Commit then refuses it, and Error returns the reason given to
    // Fail.
    f.Fail("the codec gave up");
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(f.Error(), "the codec gave up");
    EXPECT_EQ(Read(Path("a.txt")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(AtomicFileTest, SymbolicLinkStaysAndItsFileIsReplaced) {
    fs::create_directories(dir_ / "elsewhere");
    Put(Path("elsewhere/real.txt"), "old");
    // The link is relative, so it resolves from the link's folder, which is dir_.
    fs::create_symlink("elsewhere/real.txt", dir_ / "link.txt");
    ASSERT_TRUE(tess::WriteFileAtomic(Path("link.txt"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
    EXPECT_EQ(Read(Path("elsewhere/real.txt")), "new");
    // The link itself is not replaced by a regular file; only the file it points to gets the new
    // content.
    EXPECT_EQ(Names(), (std::vector<std::string>{"elsewhere", "link.txt"}));
    // A dangling link creates the file it names, as a plain open would.
    fs::create_symlink("elsewhere/made.txt", dir_ / "dangling.txt");
    ASSERT_TRUE(tess::WriteFileAtomic(Path("dangling.txt"), "made"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_EQ(Read(Path("elsewhere/made.txt")), "made");
}

TEST_F(AtomicFileTest, TargetsThatAreNotRegularFilesAreNeverReplaced) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_directories(dir_ / "folder");
    fs::create_symlink("/dev/null", dir_ / "to_null");
    struct Case {
        std::string path;
        bool written; // in place (a device) or refused
    };
    // A character device, directly or through a link, is written in place, while a fifo or a
    // folder is refused and left as it was.
    const Case cases[] = {{"/dev/null", true}, {Path("to_null"), true}, {Path("fifo"), false}, {Path("folder"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(tess::WriteFileAtomic(c.path, "data", &error), c.written) << error;
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(::lstat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(dir_ / "to_null"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    // The refused targets stay what they were, and no temporary is left beside them.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder", "to_null"}));
}

TEST_F(AtomicFileTest, FullDiskKeepsTheOldFileAndLeavesNoTemporary) {
    // A child process whose files may not grow beyond 4 KiB stands in for a full disk.
    Put(Path("a.txt"), "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        // The 100000 bytes cannot fit under the 4096-byte limit; SIGXFSZ is ignored so the write
        // fails with an error and does not end the process.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = tess::WriteFileAtomic(Path("a.txt"), std::string(100000, 'x'), &error);
        ::_exit(ok ? 1 : error.empty() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(Path("a.txt")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(AtomicFileTest, PrivateCacheFilesReplaceWhateverStandsAtTheNameWithTheModeAskedFor) {
    fs::create_directories(dir_ / "elsewhere");
    Put(Path("elsewhere/real"), "not ours to change");
    Put(Path("damaged"), "old");
    ::chmod(Path("damaged").c_str(), 0644);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_symlink(dir_ / "elsewhere/real", dir_ / "link");
    for (const char* name : {"new", "damaged", "fifo", "link"}) {
        SCOPED_TRACE(name);
        // ReplaceName does not follow the link or reuse the fifo: the name itself becomes a
        // regular file with mode 0600 & ~umask, for example 0600 under umask 022.
        TAtomicFile f(Path(name), 0600, tess::TAtomicTarget::ReplaceName);
        ASSERT_TRUE(f.Write("cache")) << f.Error();
        ASSERT_TRUE(f.Commit()) << f.Error();
        struct stat st {};
        ASSERT_EQ(::lstat(Path(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600 & ~CurrentUmask());
        EXPECT_EQ(Read(Path(name)), "cache");
    }
    // The file behind the replaced link keeps its content.
    EXPECT_EQ(Read(Path("elsewhere/real")), "not ours to change");
    EXPECT_EQ(Names(), (std::vector<std::string>{"damaged", "elsewhere", "fifo", "link", "new"}));
}

TEST_F(AtomicFileTest, CommitNewKeepsAFileThatHasTheNameAlready) {
    struct Case {
        const char* name;
        bool exists;
    };
    Put(Path("taken"), "first");
    for (const Case c : {Case{"free", false}, Case{"taken", true}}) {
        SCOPED_TRACE(c.name);
        TAtomicFile f(Path(c.name), 0600, tess::TAtomicTarget::ReplaceName);
        ASSERT_TRUE(f.Write("second"));
        // CommitNew succeeds only when no file has the name yet; when the name is taken, NameTaken
        // reports it and the first file's content stays.
        EXPECT_EQ(f.CommitNew(), !c.exists) << f.Error();
        EXPECT_EQ(f.NameTaken(), c.exists);
        EXPECT_EQ(Read(Path(c.name)), c.exists ? "first" : "second");
    }
    // A declined CommitNew still removes its temporary.
    EXPECT_EQ(Names(), (std::vector<std::string>{"free", "taken"}));
}

// The id of a process that has ended: what it left is stale.
pid_t EndedProcess() {
    // The child exits at once and is reaped here, so its id names a process that has ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(AtomicFileTest, TemporariesOfKilledWritersGoOthersStay) {
    const pid_t child = EndedProcess();
    ASSERT_GT(child, 0);
    // The test's parent process is still running, so files named with its id stand for a living
    // writer.
    const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool stays;
    };
    // A temporary is named dot, target name, process id and six characters, for example
    // ".t.png.<pid>.a1B2c3"; those of ended processes go, for any target in the folder.
    const Case cases[] = {
        {".t.png." + dead + ".a1B2c3", false},  // a killed writer's temporary
        {".other." + dead + ".Zz9xY8", false},  // of another target in the folder
        {".t.png." + alive + ".a1B2c3", true},  // its writer is still running
        {".t.png." + dead + ".a1B2c", true},    // not our shape
        {"t.png." + dead + ".a1B2c3", true},    // not hidden
        {".t.png.x" + dead + ".a1B2c3", true},  // no process id
        {".notes", true},
    };
    for (const Case& c : cases) std::ofstream(Path(c.name)) << "x";
    fs::create_directory(Path(".dir." + dead + ".qqqqqq"));
    fs::create_symlink(Path(".notes"), Path(".link." + dead + ".rrrrrr"));
    TAtomicFile file(Path("t.png"));
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());
    // A commit of t.png removes only the two regular files of the killed writers; each near miss
    // stays.
    for (const Case& c : cases) EXPECT_EQ(fs::exists(Path(c.name)), c.stays) << c.name;
    EXPECT_TRUE(fs::is_directory(Path(".dir." + dead + ".qqqqqq")));
    // A folder or a link with a temporary's name stays, because only regular files are removed.
    EXPECT_TRUE(fs::is_symlink(Path(".link." + dead + ".rrrrrr")));
    EXPECT_EQ(Read(Path("t.png")), "new");
}

// A run's own files ("cli-settings-<pid>.conf"), left by a run that was killed, go once their
// process is gone, as a killed writer's temporaries do; a living process's and other names stay.
TEST_F(AtomicFileTest, FilesOfDeadRunsGoOthersStay) {
    const pid_t child = EndedProcess();
    ASSERT_GT(child, 0);
    const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool stays;
    };
    const Case cases[] = {
        {"cli-settings-" + dead + ".conf", false},
        {"cli-movie-settings-" + dead + ".conf", false},
        {"cli-" + dead + ".conf", false},
        {"cli-settings-" + alive + ".conf", true},            // its run goes on
        {"cli-settings-" + std::to_string(::getpid()) + ".conf", true}, // this one's
        {"cli-settings-x" + dead + ".conf", true},            // no process id
        {"cli-settings-" + dead + ".conf.bak", true},
        {"Tessarion-" + dead + ".conf", true},                // not a run's
        {"cli-settings.conf", true},
    };
    for (const Case& c : cases) Put(Path(c.name), "x");
    ASSERT_EQ(::mkfifo(Path("cli-fifo-" + dead + ".conf").c_str(), 0600), 0);
    // The call returns the count it removed: the three names whose process id, right before
    // ".conf", belongs to an ended process.
    EXPECT_EQ(tess::RemoveDeadProcessFiles(dir_.string(), "cli-", ".conf"), 3);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(Path(c.name)), c.stays) << c.name;
    // The fifo has the right shape and a dead process's id, yet it stays.
    EXPECT_TRUE(fs::exists(Path("cli-fifo-" + dead + ".conf"))) << "only regular files go";
}

TEST_F(AtomicFileTest, MissingFolderIsAnError) {
    std::string error;
    // A missing folder is not created; the write fails with a message.
    EXPECT_FALSE(tess::WriteFileAtomic(Path("no/such/a.txt"), "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AtomicFileTest, ReadingOpensOnlyRegularFiles) {
    Put(Path("a.txt"), "abc");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_directories(dir_ / "folder");
    struct Case {
        std::string path;
        bool opens;
    };
    // /dev/zero can be read, yet it is refused because it is not a regular file, and a missing
    // path is refused as well.
    const Case cases[] = {{Path("a.txt"), true}, {Path("fifo"), false}, {Path("folder"), false},
                          {"/dev/zero", false}, {Path("missing"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        std::FILE* f = tess::OpenRegularFileStream(c.path, &error);
        EXPECT_EQ(f != nullptr, c.opens) << error;
        if (f) {
            char buf[8] = {};
            // The buffer holds 8 bytes, but only the 3 bytes of "abc" are there to read.
            EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
            std::fclose(f);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
