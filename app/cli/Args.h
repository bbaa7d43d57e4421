// The command line of every command, read by one parser set up alike for all: help goes to
// stdout with exit status 0; bad usage is one line "tessarion-cli COMMAND: message" on stderr
// with exit status 2.
#pragma once

#include "base/Log.h"

#include <CLI/CLI.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tess::cli {

// The exit statuses of every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;    // the work failed: unreadable input, a write failure
constexpr int kExitUsage = 2;     // bad usage or a bad setting
constexpr int kExitStopped = 130; // stopped by Ctrl-C

// The closing line of every help text.
extern const char* const kExitStatusHelp;

// Help text wrapped to `width` columns at blanks, each continuation indented as its line's
// text begins: an option's description under the description column, a usage line under its
// arguments, a paragraph under itself (so `--help` and the manual page read at 80 columns).
// Width 0: the terminal's $COLUMNS less one, else 79.
std::string WrapHelp(const std::string& text, std::size_t width = 0);

class TCommandLine {
public:
    // `usage` is the synopsis after "tessarion-cli COMMAND"; `summary` says what it does.
    TCommandLine(std::string command, std::string usage, std::string summary);
    TCommandLine(const TCommandLine&) = delete;
    TCommandLine& operator=(const TCommandLine&) = delete;

    CLI::App& App() { return app_; }
    const std::string& Command() const { return command_; }

    // An option taking a value. `valueName` stands for the value in the help ("FILE", "X Y");
    // a missing value is answered with "--name needs <needs>" (the value name when empty).
    // Given twice, the later value wins.
    template <class T>
    CLI::Option* Option(const std::string& names, T& value, const std::string& valueName, const std::string& help,
                        const std::string& needs = {}) {
        CLI::Option* option = app_.add_option(names, value, help)->type_name(valueName);
        needs_[option] = needs.empty() ? valueName : needs;
        return option;
    }
    // An option taking `count` values at once ("--grid X Y"); all of them must be given.
    template <class T>
    CLI::Option* Values(const std::string& names, std::vector<T>& values, int count, const std::string& valueName,
                        const std::string& help, const std::string& needs = {}) {
        return Option(names, values, valueName, help, needs)->type_size(count)->expected(1);
    }
    // An option that may be given many times; every value is kept, in order.
    CLI::Option* Repeated(const std::string& names, std::vector<std::string>& values, const std::string& valueName,
                          const std::string& help, const std::string& needs = {});
    // A switch without a value.
    CLI::Option* Flag(const std::string& names, bool& value, const std::string& help);
    // An argument without a name: one file, or (with a vector) all the rest.
    template <class T>
    CLI::Option* Positional(const std::string& name, T& value, const std::string& help) {
        return app_.add_option(name, value, help)->type_name(name);
    }

    // Reads the arguments (argv[0] is the command's name). Returns the exit status when the
    // command ends here (help shown: 0; bad usage, reported: 2), nothing when it goes on.
    std::optional<int> Parse(int argc, const char* const* argv);

    // Reports one line "tessarion-cli COMMAND: message" on stderr and returns 2 or 1.
    int UsageError(const std::string& message) const;
    int Failure(const std::string& message) const;

    // The help text as `--help` prints it.
    std::string Help() const;

    // Every value given to the options, in the order of the command line (an option given
    // twice appears twice). For the commands where a later setting overrides an earlier one
    // of another option.
    std::vector<std::pair<const CLI::Option*, std::string>> InOrder() const;

private:
    std::string Explain(const CLI::ParseError& error) const;

    std::string command_;
    std::string usage_;
    CLI::App app_;
    std::map<const CLI::Option*, std::string> needs_;
};

// A validator of whole numbers from `low` to `high` (decimal digits, a leading minus sign);
// its message names the range and the value given. The range shows in the help.
CLI::Validator WholeNumber(long low, long high);

// The log of a command: appended to `logFile` when one is given, and on stderr every line with
// --verbose, else only the errors.
LogSink CommandLogSink(const std::string& logFile, bool verbose);

// The text as a JSON string literal, quotes included: control characters escaped, bytes that
// are not UTF-8 replaced by U+FFFD so that the output always parses.
std::string JsonString(std::string_view text);

} // namespace tess::cli
