/*
 * Gives every command the same command line: TCommandLine wraps one CLI11 App, and its TFormatter
 * lays out the help, which WrapHelp wraps with HangingIndent choosing where each continuation
 * starts. Parse prints help on stdout for status 0, or turns a parse error into one line via
 * Explain and UsageError for status 2. The needs_ map, filled as options are added, lets Explain
 * say what a value-taking option lacks. WholeNumber's range text comes back in the help after the
 * colon of an option's type name. CommandLogSink and JsonString serve the commands' logging and
 * JSON output.
 */
#include "Args.h"

#include "base/Translate.h"
#include "base/Numbers.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace tess::cli {

// The footer of every help; the numbers match kExitDone, kExitFailed, kExitUsage and kExitStopped.
const char* const kExitStatusHelp =
    "exit status: 0 done, 1 the work failed (unreadable input, write failure), 2 bad usage or setting, "
    "130 stopped (Ctrl-C)";

namespace {

// Where the text of a help line continues when it is wrapped.
std::size_t HangingIndent(const std::string& line) {
    // An empty or all-blank line has no text to hang under and gets indent 0.
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos) return 0;
    // "  --name VALUE     description": under the description.
    if (line.compare(lead, 1, "-") == 0) {
        // "  --seed K         the seed": lead 2, the first double blank ends "--seed K", and text
        // is the column of "the". A column of 48 or more is not used, so a wrapped description
        // keeps room to run on.
        const std::size_t gap = line.find("  ", lead);
        if (gap != std::string::npos) {
            const std::size_t text = line.find_first_not_of(' ', gap);
            if (text != std::string::npos && text < 48) return text;
        }
    }
    // "  command      summary" of the command list: under the summary.
    if (lead == 2 && std::isalpha(static_cast<unsigned char>(line[2]))) {
        const std::size_t gap = line.find("  ", lead);
        const std::size_t text = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
        if (text != std::string::npos && text < 24) return text;
    }
    // "usage: tessarion-cli render ...": under the command's arguments.
    if (line.rfind("usage: ", 0) == 0) return 7;
    // "exit status: ...": under what follows the colon.
    if (line.rfind("exit status: ", 0) == 0) return 13;
    // Otherwise a paragraph continues under its own first character.
    return lead;
}

} // namespace

std::string WrapHelp(const std::string& text, std::size_t width) {
    // COLUMNS=100 gives width 99. An unset or unparsable value, or one outside 40..400, leaves 79,
    // since strtol returns 0 for text without digits.
    if (width == 0) {
        width = 79;
        if (const char* columns = std::getenv("COLUMNS")) {
            const long n = std::strtol(columns, nullptr, 10);
            if (n >= 40 && n <= 400) width = std::size_t(n - 1);
        }
    }
    std::string out;
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    // getline drops each '\n'; it is put back between lines here and after the last one below.
    while (std::getline(lines, line)) {
        if (!first) out += '\n';
        first = false;
        const std::size_t indent = HangingIndent(line);
        // Each pass emits one piece that fits and keeps the rest, re-indented, for the next pass.
        while (line.size() > width) {
            // The last blank that keeps the line inside the width, past the indent.
            std::size_t cut = line.rfind(' ', width);
            std::size_t keep = 0; // a list without blanks ("{a,b,c}") breaks after a comma
            // No blank after the indent: the break goes after the last comma at or before width-1.
            // keep=1 keeps that comma on this line, so the piece is at most width long.
            if (cut == std::string::npos || cut <= indent) {
                cut = line.rfind(',', width - 1);
                keep = 1;
                // Still nothing: the first blank past the width, so the piece is too long but the
                // text still breaks.
                if (cut == std::string::npos || cut <= indent) cut = line.find(' ', width), keep = 0;
            }
            // No blank or comma at all: the rest stays whole, over the width.
            if (cut == std::string::npos) break;
            out += line.substr(0, cut + keep) + '\n';
            const std::size_t next = line.find_first_not_of(' ', cut + keep);
            // Only blanks follow the cut, so they are dropped and nothing continues.
            if (next == std::string::npos) {
                line.clear();
                break;
            }
            // The continuation is indent blanks plus the rest with its leading blanks dropped, so
            // it lines up under the text HangingIndent found.
            line = std::string(indent, ' ') + line.substr(next);
        }
        out += line;
    }
    // Restores the final newline that getline removed.
    if (!text.empty() && text.back() == '\n') out += '\n';
    return out;
}

namespace {

// The value name of an option without the ranges its validators add ("N:1..256" -> "N").
std::string ValueName(const CLI::Option* option) {
    const std::string type = option->get_type_name();
    return type.substr(0, type.find(':'));
}

// The text after the first colon of the type name, such as "1..256" for "N:1..256"; empty without
// a validator.
std::string ValidatorText(const CLI::Option* option) {
    const std::string type = option->get_type_name();
    const std::size_t colon = type.find(':');
    return colon == std::string::npos ? std::string() : type.substr(colon + 1);
}

// An option with type size or maximum expected count zero, as CLI11 sets up a flag, takes no
// value.
bool TakesValue(const CLI::Option* option) { return option->get_type_size() != 0 && option->get_expected_max() != 0; }

// Help laid out as a usage line, what the command does, its arguments and options with their
// ranges and defaults, and the exit statuses.
class TFormatter final : public CLI::Formatter {
public:
    // Column 34 puts descriptions inside HangingIndent's limit of 48. The "options" label matches
    // the group the constructor gives every option.
    explicit TFormatter(std::string usage) : usage_(std::move(usage)) {
        column_width(34);
        label("Positionals", "arguments");
        label("OPTIONS", "options");
    }

    // The whole help is assembled first and wrapped once at the default width, so $COLUMNS
    // applies.
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        std::ostringstream out;
        // "usage: tessarion-cli crops --out DIR ..." when the caller passes no name, since the
        // constructor names the app "tessarion-cli COMMAND".
        out << "usage: " << (name.empty() ? app->get_name() : name) << (usage_.empty() ? "" : " ") << usage_ << "\n";
        if (!app->get_description().empty()) out << "\n" << app->get_description() << "\n";
        out << make_positionals(app);
        out << make_groups(app, mode);
        if (!app->get_footer().empty()) out << "\n" << app->get_footer() << "\n";
        return WrapHelp(out.str());
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        // A positional that takes more than one value reads "PICTURE...".
        if (positional && option->get_expected_max() > 1) name += "...";
        return name;
    }

    std::string make_option_opts(const CLI::Option* option) const override {
        // Only a named option that takes a value shows its value name, as in "--seed K";
        // positionals and flags show nothing after the name.
        if (!option->nonpositional() || !TakesValue(option)) return {};
        return " " + ValueName(option);
    }

    // Notes go in parentheses after the description. --seed in crops, checked by WholeNumber(0,
    // 999999999) with default 1, reads "the seed of the random places (0..999999999, default 1)".
    // A captured default of "[]" is not shown.
    std::string make_option_desc(const CLI::Option* option) const override {
        std::vector<std::string> notes;
        if (const std::string range = ValidatorText(option); !range.empty()) notes.push_back(range);
        if (option->get_required()) notes.push_back("required");
        const std::string defaultText = option->get_default_str();
        if (TakesValue(option) && option->nonpositional() && !option->get_required() && !defaultText.empty() &&
            defaultText != "[]")
            notes.push_back("default " + defaultText);
        // Repeated sets take_all, which is what this note reports.
        if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll && option->nonpositional())
            notes.push_back("repeatable, in order");
        std::string text = option->get_description();
        if (!notes.empty()) {
            text += " (";
            for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
            text += ")";
        }
        return text;
    }

private:
    std::string usage_;
};

// rfind from position 0 can only match at the start.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

// command_ is declared before app_, so it is already set when app_'s name is built from it.
TCommandLine::TCommandLine(std::string command, std::string usage, std::string summary)
    : command_(std::move(command)), usage_(std::move(usage)), app_(std::move(summary), "tessarion-cli " + command_) {
    app_.formatter(std::make_shared<TFormatter>(usage_));
    app_.footer(kExitStatusHelp);
    // option_defaults applies to options added after this call. Every option then shows its
    // default and keeps the last of repeated values; Repeated overrides this with take_all.
    app_.option_defaults()->always_capture_default()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app_.option_defaults()->group("options");
    app_.set_help_flag("-h,--help", "show this help and exit");
}

// Each occurrence takes one value, and take_all keeps every occurrence in command-line order.
CLI::Option* TCommandLine::Repeated(const std::string& names, std::vector<std::string>& values,
                                    const std::string& valueName, const std::string& help, const std::string& needs) {
    CLI::Option* option = app_.add_option(names, values, help)->type_name(valueName)->expected(1)->take_all();
    needs_[option] = needs.empty() ? valueName : needs;
    return option;
}

// No needs_ entry is made: a switch never lacks a value.
CLI::Option* TCommandLine::Flag(const std::string& names, bool& value, const std::string& help) {
    return app_.add_flag(names, value, help);
}

std::string TCommandLine::Help() const { return app_.help(); }

std::optional<int> TCommandLine::Parse(int argc, const char* const* argv) {
    try {
        // CLI11 throws CallForHelp for -h/--help. It derives from ParseError, so it must be caught
        // first, or help would be reported as bad usage.
        app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(Help().c_str(), stdout);
        return kExitDone;
    } catch (const CLI::ParseError& e) {
        return UsageError(Explain(e));
    }
    return std::nullopt;
}

// UsageError and Failure print the same translated line and differ only in the status returned, 2
// or 1.
int TCommandLine::UsageError(const std::string& message) const {
    std::fprintf(stderr, "tessarion-cli %s: %s\n", command_.c_str(), TranslateMessage(message).c_str());
    return kExitUsage;
}

int TCommandLine::Failure(const std::string& message) const {
    std::fprintf(stderr, "tessarion-cli %s: %s\n", command_.c_str(), TranslateMessage(message).c_str());
    return kExitFailed;
}

std::string TCommandLine::Explain(const CLI::ParseError& error) const {
    const std::string what = error.what();
    // Leftover arguments: the first one is named. "--bogus" (longer than "-") is an unknown
    // option. Otherwise the wording depends on whether the command takes positionals at all.
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        const std::vector<std::string> extra = app_.remaining();
        const std::string first = extra.empty() ? what : extra.front();
        if (first.size() > 1 && first[0] == '-') return "unknown option \"" + first + "\"";
        const bool takesFiles = !app_.get_options([](const CLI::Option* o) { return !o->nonpositional(); }).empty();
        return (takesFiles ? "too many arguments: \"" : "unexpected argument \"") + first + "\"";
    }
    // Appends the synopsis, as in "... (usage: tessarion-cli crops --out DIR --count N ...)".
    if (dynamic_cast<const CLI::RequiredError*>(&error)) return what + " (usage: " + app_.get_name() + " " + usage_ + ")";
    // A message that starts with the option's name and ": " and contains " required " is matched
    // to needs_: convert's "--quality" with no value gives "--quality needs a value".
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        // A value missing at the end of the line: say what the option needs.
        for (const auto& [option, needs] : needs_)
            if (StartsWith(what, option->get_name() + ": ") && what.find(" required ") != std::string::npos)
                return option->get_name() + " needs " + needs;
    }
    // A switch given a value it cannot take ("--json=maybe").
    const std::string cannot = "Could not convert: ";
    // "Could not convert: --json = maybe" becomes "--json: cannot take "maybe"".
    if (StartsWith(what, cannot)) {
        const std::string rest = what.substr(cannot.size());
        const std::size_t eq = rest.find(" = ");
        if (eq != std::string::npos)
            return rest.substr(0, eq) + ": cannot take \"" + rest.substr(eq + 3) + "\"";
    }
    // Any other error keeps CLI11's wording.
    return what;
}

// parse_order lists an option once per occurrence, and next counts the results each option has
// used. "--a 1 --b 2 --a 3" gives (a,1), (b,2), (a,3); an occurrence with no result left is
// skipped.
std::vector<std::pair<const CLI::Option*, std::string>> TCommandLine::InOrder() const {
    std::vector<std::pair<const CLI::Option*, std::string>> given;
    std::map<const CLI::Option*, std::size_t> next;
    for (const CLI::Option* option : app_.parse_order()) {
        std::size_t& i = next[option];
        if (i < option->results().size()) given.emplace_back(option, option->results()[i++]);
    }
    return given;
}

// The range text, such as "1..100", is the validator's description, which the help shows through
// ValidatorText.
CLI::Validator WholeNumber(long low, long high) {
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            // A leading '+' is refused before parsing. "300" against 1..100 returns "\"300\" is
            // not a whole number from 1 to 100"; an empty string accepts the value.
            const auto value = text.starts_with('+') ? std::nullopt : ParseInteger<long>(text);
            if (!value || *value < low || *value > high)
                return "\"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high);
            return {};
        },
        range);
}

LogSink CommandLogSink(const std::string& logFile, bool verbose) {
    LogSink file = logFile.empty() ? LogSink() : FileLogSink(logFile);
    // The lambda holds its own copies of the file sink and the flag. Lines starting "ERROR " reach
    // stderr even without --verbose.
    return [file, verbose](std::string_view line) {
        if (file) file(line);
        if (verbose || line.rfind("ERROR ", 0) == 0) std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    };
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
            }
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence passes as it is (no overlong forms, no surrogates).
        std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        // F5..FF would fall into the ">= 0xE0" branch as 3, so they are reset here.
        if (c > 0xF4) length = 0;
        bool ok = length > 0 && i + length <= text.size();
        // Each following byte must be 10xxxxxx, and the whole sequence must fit before the end.
        for (std::size_t k = 1; ok && k < length; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
        if (ok && length == 3) {
            const unsigned char c1 = byte(i + 1);
            // E0 with a second byte below A0 is an overlong form; ED with A0 or more encodes a
            // surrogate, D800..DFFF.
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && length == 4) {
            const unsigned char c1 = byte(i + 1);
            // F0 with a second byte below 90 is overlong; F4 with 90 or more lies past U+10FFFF.
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only the bad lead byte is replaced, by the UTF-8 bytes of U+FFFD. A lone C3 at the
            // end becomes one U+FFFD, and scanning resumes at the next byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

} // namespace tess::cli
