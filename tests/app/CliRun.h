// Runs the built tessarion-cli for the command-line tests.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct CliRun {
    int status = -1;
    std::string out; // stdout, and stderr too unless it was kept apart
    std::string err; // stderr when kept apart
};

// Runs a shell command line: its stdout (and whatever it sends there) and its exit status.
inline CliRun RunCommandLine(const std::string& command) {
    CliRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// `args` are already shell-quoted. With a folder, that folder is TMPDIR (so caches stay
// in it) and its "home/" is the work folder. With stderrFile, stderr goes there and comes
// back in `err`; otherwise it is mixed into `out`.
inline CliRun RunCli(const std::string& args, const std::string& folder = "", const std::string& stderrFile = "") {
    std::string command;
    if (!folder.empty()) command = "TMPDIR='" + folder + "' TESSARION_HOME='" + folder + "/home/' ";
    command += std::string(TESS_BIN_DIR) + "/tessarion-cli " + args;
    command += stderrFile.empty() ? " 2>&1" : " 2>'" + stderrFile + "'";
    CliRun r = RunCommandLine(command);
    if (!stderrFile.empty()) r.err = ReadAll(stderrFile);
    return r;
}

// A shell command line run with `folder` as TMPDIR and its "home/" as the work folder; stdout
// and stderr come back together in `out`.
inline CliRun RunShell(const std::string& command, const std::string& folder) {
    return RunCommandLine("TMPDIR='" + folder + "' TESSARION_HOME='" + folder + "/home/' " + command + " 2>&1");
}
