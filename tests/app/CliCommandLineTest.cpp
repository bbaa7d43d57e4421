// The command line every command shares: help, one-line usage errors with exit status 2,
// --version, JSON output, the bash completion, and the command-line reference kept in step with
// --help.
#include "imaging/BmpCodec.h"
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "patterns/ShippedPatterns.h"

#include "CliRun.h"
#include "support/SmallPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Text up to the first line break; with none, find gives npos and the whole text is returned.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Help text with its wrapped lines joined again: every line break and the indent after it
// become one blank.
std::string Unwrapped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        out += ' ';
    }
    return out;
}

// One entry per line without its break; a final break adds no empty entry, while an empty line in
// the middle gives one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// rfind from position 0 can only match at the start, so this is a prefix test that never scans the
// rest of the text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Runs a shell command line and returns what it printed on stdout.
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    // popen runs the line through the shell and reads its stdout; stderr is not captured here.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int raw = pclose(p);
    // status is the exit code, or -1 when the command did not exit normally, such as when killed
    // by a signal; when popen fails it is left as it was.
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Single quotes make the shell take a path with blanks as one word.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class CliCommandLine : public testing::Test {
protected:
    void SetUp() override {
        // Named after the process id, with a "home" folder inside; TearDown deletes the whole
        // folder after each test.
        dir_ = (fs::temp_directory_path() / ("tess_cli_args_" + std::to_string(getpid()))).string();
        fs::create_directories(dir_ + "/home");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir_, ec);
    }
    // stdout in `out`, stderr in `err`.
    CliRun Cli(const std::string& args) const { return RunCli(args, dir_, dir_ + "/stderr.txt"); }

    std::string dir_;
};

// The commands with a complete set of arguments, the same with one left out, and with a
// value the command refuses. Nothing here reaches a file: the arguments are checked first.
struct TCommandCase {
    const char* command;
    std::string complete;    // enough for the command to run
    std::string missing;     // one required argument left out ("" when it needs none)
    std::string missingSays; // what the first line then says after "tessarion-cli COMMAND: "
    std::string bad;         // a refused value
    std::string badSays;
};

// Built once on first call and shared by the tests below; render and measure appear twice to cover
// two missing and two refused arguments each.
const std::vector<TCommandCase>& CommandCases() {
    static const std::vector<TCommandCase> cases = {
        {"properties", "", "", "", "--json=maybe", "--json: cannot take \"maybe\""},
        {"render", "--set CellCountX=4", "--set CellCountX=4 --source", "--source needs a picture file",
         "--set CellCountX=many", "CellCountX: \"many\" is not a valid Integer value"},
        {"render", "--set CellCountX=4", "--set CellCountX=4 --dump-assignments", "--dump-assignments needs a file",
         "--set CellCountX=4 --target ''", "--target needs a file name"},
        {"convert", "in.bmp out.png", "in.bmp", "OUT is required", "in.bmp out.png --quality 101",
         "--quality: \"101\" is not a whole number from 1 to 100"},
        {"probe", "pic.bmp", "", "FILE is required", "pic.bmp --json=maybe", "--json: cannot take \"maybe\""},
        {"measure", "--cells c --grid 5 5", "--cells c", "--grid is required", "--cells c --grid 5 0",
         "--grid: \"0\" is not a whole number from 1 to 256"},
        {"measure", "--cells c --grid 5 5", "--cells c --grid 5", "--grid needs X and Y", "--cells c --grid 5 5 --threads 0",
         "--threads: \"0\" is not a whole number from 1 to 1024"},
        {"layout", "--pattern p.mpd --out o.png", "--pattern p.mpd", "--out is required",
         "--pattern p.mpd --out o.png --shadows 1 2 0 4", "--shadows: \"0\" is not a whole number from 1 to 99"},
        {"crops", "--out d --count 3 pic.jpg", "--out d --count 3", "PICTURE is required",
         "--out d --count 3 --size 3 pic.jpg", "--size: \"3\" is not a size S or WxH from 4 to 4096"},
        {"patterns", "folder", "", "", "folder --overwrite=perhaps", "--overwrite: cannot take \"perhaps\""},
    };
    return cases;
}

TEST_F(CliCommandLine, EveryCommandHasHelpAndAnswersBadUsageWithOneLineAndStatus2) {
    for (const TCommandCase& c : CommandCases()) {
        const std::string prefix = std::string("tessarion-cli ") + c.command + ": ";
        SCOPED_TRACE(c.command);

        // Each command's help: status 0, starts with its usage line, names the exit statuses and
        // writes nothing on stderr.
        const CliRun help = Cli(std::string(c.command) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(StartsWith(help.out, std::string("usage: tessarion-cli ") + c.command)) << help.out;
        EXPECT_NE(help.out.find("\nexit status: 0 done, 1 the work failed"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
        // It reads on an 80-column terminal (and in the manual page made from it).
        for (const std::string& line : Lines(help.out)) EXPECT_LE(line.size(), 79u) << line;

        struct Bad {
            std::string args, says;
        };
        // Bad usage of three kinds: an unknown option after a complete argument list, a refused
        // value, and, where set, a missing argument.
        std::vector<Bad> bad = {{c.complete + " --no-such-option", "unknown option \"--no-such-option\""},
                                {c.bad, c.badSays}};
        // Only missingSays decides: probe's `missing` is empty yet it is tested, running probe
        // with no arguments, while properties and patterns need nothing and are skipped.
        if (!c.missingSays.empty()) bad.push_back({c.missing, c.missingSays});
        for (const Bad& b : bad) {
            const CliRun r = Cli(std::string(c.command) + " " + b.args);
            // Each must stop before running: status 2, empty stdout, and one stderr line that
            // starts with "tessarion-cli COMMAND: " and the expected text.
            EXPECT_EQ(r.status, 2) << b.args << "\n" << r.err;
            EXPECT_EQ(r.out, "") << b.args << ": nothing runs";
            EXPECT_TRUE(StartsWith(FirstLine(r.err), prefix + b.says)) << b.args << "\n" << r.err;
            EXPECT_EQ(Lines(r.err).size(), 1u) << b.args << "\n" << r.err;
        }
    }
}

// The size calculator's lengths and counts are checked as every command's values are: one that
// is no number is bad usage (status 2), not a calculation that failed (status 1).
TEST_F(CliCommandLine, TheCalculatorRefusesLengthsThatAreNoNumbersAsBadUsage) {
    struct Case {
        std::string args, says;
        int status;
    };
    // Lengths and counts that are no numbers are bad usage; a tile size of 0 is a number, so its
    // refusal is a failed calculation with status 1.
    const Case cases[] = {
        {"physical --tile 2 --width 10 --height 10", "", 0},
        {"physical --tile abc --width 10 --height 10", "--tile: \"abc\" is not a length", 2},
        {"physical --tile '3/8 in' --gap xyz --width 10 --height 10", "--gap: \"xyz\" is not a length", 2},
        {"physical --tile 2 --width ten --height 10", "--width: \"ten\" is not a length", 2},
        {"paper --width 20 --height 30 --cell-width 1 --rows x", "--rows: \"x\" is not a whole number", 2},
        {"paper --width 20 --height 30 --cell-width one", "--cell-width: \"one\" is not a length", 2},
        {"physical --tile 0 --width 10 --height 10", "Please set tile size", 1}, // a number the calculator refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = Cli("tiles calc " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Successful runs are not checked for output; each refused one must give one stderr line
        // after the "tiles calc" prefix.
        if (c.status != 0) {
            EXPECT_TRUE(StartsWith(r.err, "tessarion-cli tiles calc: " + c.says)) << r.err;
            EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        }
    }
}

TEST_F(CliCommandLine, TheProgramListsItsCommandsAndRefusesUnknownOnesWithOneLine) {
    const CliRun help = Cli("--help");
    EXPECT_EQ(help.status, 0);
    // Each command must start a line of the commands list, indented two blanks and followed by a
    // blank; render and measure are simply checked twice.
    for (const TCommandCase& c : CommandCases())
        EXPECT_NE(help.out.find(std::string("\n  ") + c.command + " "), std::string::npos) << c.command;
    // Unwrapped joins the wrapped help so the whole exit-status sentence can be found in one
    // piece.
    EXPECT_NE(Unwrapped(help.out).find("exit status: 0 done, 1 the work failed (unreadable input, write failure), "
                                       "2 bad usage or setting, 130 stopped"),
              std::string::npos);
    // "help COMMAND" is that command's help.
    EXPECT_EQ(Cli("help crops").out, Cli("crops --help").out);

    struct Case {
        const char* args;
        const char* says;
    };
    // An unknown command, an unknown option before any command, and help for an unknown command
    // all give status 2 and one stderr line.
    for (const Case& c : {Case{"paint", "tessarion-cli: unknown command \"paint\""},
                          Case{"--paint", "tessarion-cli: unknown option \"--paint\""},
                          Case{"help paint", "tessarion-cli: unknown command \"paint\""}}) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_TRUE(StartsWith(r.err, c.says)) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    // Without a command the usage goes to stderr.
    const CliRun none = Cli("");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(StartsWith(none.err, "usage: tessarion-cli COMMAND")) << none.err;
}

// With the shipped German file chosen, the command line's own messages come in German, the
// names and values they carry unchanged; without it they are the English ones, word for word.
TEST_F(CliCommandLine, MessagesComeInTheChosenLanguage) {
    // The shipped German language file is copied into the work folder's home, where the first runs
    // find it.
    fs::copy_file(std::string(TESS_SOURCE_DIR) + "/data/lang/German.lng", dir_ + "/home/German.lng");
    struct Case {
        const char* args;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"paint", "tessarion-cli: unknown command \"paint\" (tessarion-cli --help lists them)\n",
         "tessarion-cli: unbekannter Befehl „paint“ (tessarion-cli --help führt sie auf)\n"},
        {"--paint", "tessarion-cli: unknown option \"--paint\" (tessarion-cli --help lists the commands)\n",
         "tessarion-cli: unbekannte Option „--paint“ (tessarion-cli --help führt die Befehle auf)\n"},
        {"convert missing.bmp out.png", "tessarion-cli convert: cannot read \"missing.bmp\": the file cannot be opened\n",
         "tessarion-cli convert: „missing.bmp“ kann nicht gelesen werden: die Datei lässt sich nicht öffnen\n"},
        {"crops --out d --count 3 missing.jpg", "tessarion-cli crops: \"missing.jpg\" is not a readable picture\n",
         "tessarion-cli crops: „missing.jpg“ ist kein lesbares Bild\n"},
    };
    for (const Case& c : cases) {
        // Forcing English makes the expected English text hold whatever the system's language is.
        setenv("TESSARION_LANGUAGE", "English", 1); // whatever the system's language
        const CliRun english = Cli(c.args);
        EXPECT_EQ(english.err, c.english) << c.args;
        setenv("TESSARION_LANGUAGE", "German", 1);
        const CliRun german = Cli(c.args);
        // Unset right away so later cases and tests start without the variable.
        unsetenv("TESSARION_LANGUAGE");
        EXPECT_EQ(german.err, c.german) << c.args;
        // The language changes only the words, never the exit status.
        EXPECT_EQ(german.status, english.status) << c.args;
    }
    // A fresh work folder without the language files: the shipped one is read in place.
    fs::remove(dir_ + "/home/German.lng");
    setenv("TESSARION_LANGUAGE", "German", 1);
    const CliRun fresh = Cli(cases[0].args);
    // A language name reaching out of the language folder is not followed: the messages stay
    // English, as checked below.
    setenv("TESSARION_LANGUAGE", "../German", 1);
    const CliRun outside = Cli(cases[0].args);
    unsetenv("TESSARION_LANGUAGE");
    EXPECT_EQ(fresh.err, cases[0].german);
    EXPECT_EQ(outside.err, cases[0].english);
    // The shipped file was read where it lies; nothing was copied into home for it.
    EXPECT_FALSE(fs::exists(dir_ + "/home/German.lng")); // nothing written for it
}

TEST_F(CliCommandLine, HelpShowsEveryOptionWithItsRangeAndDefault) {
    struct Case {
        const char* command;
        const char* option; // the start of its line, after the indent
        const char* notes;  // the end of its line
    };
    const Case cases[] = {
        {"crops", "--size S|WxH ", "(4..4096, default 64)"},
        {"crops", "--count N ", "(1..1000000, required)"},
        {"layout", "--gap PERCENT ", "(1..200, default 100)"},
        {"layout", "--cells X Y ", "(1..10000, default 15 15)"},
        {"layout", "--border N ", "(0..1000, default 2)"},
        {"measure", "--grid X Y ", "(1..256, required)"},
        {"measure", "--set Name=Value ", "(repeatable, in order)"},
        {"probe", "--json ", "}"},
    };
    for (const Case& c : cases) {
        const std::string help = Cli(std::string(c.command) + " --help").out;
        // An option's entry starts on a new line with a two-blank indent and the option text.
        const std::size_t at = help.find(std::string("\n  ") + c.option);
        ASSERT_NE(at, std::string::npos) << c.command << " " << c.option << "\n" << help;
        // The option's entry: its line and the lines its text was wrapped onto.
        std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
        // Following lines belong to the entry while they start with four blanks and their first
        // non-blank character is no dash; a blank line or the next option ends it. A "--gap
        // PERCENT" entry wrapped before "default 100)" is joined with one blank.
        for (std::size_t next = help.find('\n', at + 1); next != std::string::npos;) {
            const std::size_t end = help.find('\n', next + 1);
            const std::string more = help.substr(next + 1, end == std::string::npos ? std::string::npos : end - next - 1);
            if (more.rfind("    ", 0) != 0 || more.find_first_not_of(' ') == std::string::npos ||
                more[more.find_first_not_of(' ')] == '-')
                break;
            line += " " + more.substr(more.find_first_not_of(' '));
            next = end;
        }
        // The joined entry must end with the notes, such as "(1..200, default 100)".
        EXPECT_TRUE(line.size() >= std::string(c.notes).size() &&
                    line.compare(line.size() - std::string(c.notes).size(), std::string::npos, c.notes) == 0)
            << line;
    }
}

TEST_F(CliCommandLine, ALaterValueOfAnOptionWins) {
    // Writes the shipped definitions straight into dir_, so RECTANGLE.MPD lies there.
    ASSERT_TRUE(tess::WriteShippedPatterns(dir_));
    // Each option is given twice; the second --cells, --cell-size and --out must win: only
    // rect.png is written and the printed line ends with the 30 x 20 cell size.
    const CliRun r = Cli("layout --pattern " + Quoted(dir_ + "/RECTANGLE.MPD") + " --cells 9 9 --cell-size 10 10" +
                         " --out " + Quoted(dir_ + "/first.png") + " --cells 4 3 --cell-size 30 20 --out " +
                         Quoted(dir_ + "/rect.png"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "123 63 cell 30 20\n");
    EXPECT_TRUE(fs::exists(dir_ + "/rect.png"));
    EXPECT_FALSE(fs::exists(dir_ + "/first.png"));
}

TEST_F(CliCommandLine, RenderAppliesSettingsInTheOrderGivenAndQuietShowsNoProgress) {
    fs::create_directories(dir_ + "/cells");
    tess::SaveBmpFile(tess::TFastDIB(8, 8), dir_ + "/cells/one.bmp");
    tess::SaveBmpFile(tess::TFastDIB(40, 40), dir_ + "/source.bmp");
    // --source and --target are followed by --set lines for the same settings, and CellCountX=5 by
    // CellCountX=3; status 0 shows the missing none.bmp was never read.
    const CliRun r = Cli("render --source " + Quoted(dir_ + "/none.bmp") + " --cells " + Quoted(dir_ + "/cells") +
                         " --set CellCountX=5 --set CellCountY=2 --set CellCountX=3 --set SourceImageFileName=" +
                         Quoted(dir_ + "/source.bmp") + " --target " + Quoted(dir_ + "/first.bmp") +
                         " --set TargetImageFileName=" + Quoted(dir_ + "/out.bmp") + " --dump-assignments " +
                         Quoted(dir_ + "/dump.txt") + " --quiet");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream dump(dir_ + "/dump.txt");
    std::stringstream text;
    text << dump.rdbuf();
    // The dump holds one line per cell: 3 x 2 = 6.
    EXPECT_EQ(Lines(text.str()).size(), 6u) << "3 x 2 cells: the later CellCountX wins";
    EXPECT_TRUE(fs::exists(dir_ + "/out.bmp"));
    EXPECT_FALSE(fs::exists(dir_ + "/first.bmp"));
    // --quiet drops the progress reports but keeps the closing "Finished in" line.
    EXPECT_EQ(r.err.find("progress"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Finished in "), std::string::npos) << r.err;
}

// Every option a command's help lists is in that command's part of the command-line reference,
// and every option that part names is one the command has; the commands and the exit
// statuses are the same.
TEST_F(CliCommandLine, TheCommandLineReferenceMatchesTheHelp) {
    std::ifstream in(std::string(TESS_SOURCE_DIR) + "/docs/cli.md");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string readme = whole.str();
    // The reference runs from its "## Command-line reference" heading to the next "## " heading,
    // or to the end when there is none.
    const std::size_t start = readme.find("\n## Command-line reference\n");
    ASSERT_NE(start, std::string::npos);
    const std::string reference = readme.substr(start, readme.find("\n## ", start + 1) - start);
    // Line breaks become blanks so a sentence wrapped in the docs still matches the help's one
    // line.
    const auto normalised = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };

    const std::string help = Cli("--help").out;
    // The 13 characters of "exit status: " are skipped; only the rest of that first help line is
    // looked for in the reference.
    const std::string exits = FirstLine(help.substr(help.find("exit status: ") + 13));
    EXPECT_NE(normalised(reference).find(exits), std::string::npos) << exits;

    std::vector<std::string> commands;
    // 11 is the length of "\ncommands:\n"; the list ends at the first line not indented by two
    // blanks.
    const std::size_t list = help.find("\ncommands:\n");
    ASSERT_NE(list, std::string::npos);
    for (const std::string& line : Lines(help.substr(list + 11))) {
        if (!StartsWith(line, "  ")) break;
        // A third blank means a deeper indent: the continuation of a summary, not a command name.
        if (line.size() > 2 && line[2] == ' ') continue; // a summary wrapped onto the next line
        std::istringstream words(line);
        std::string name;
        words >> name;
        commands.push_back(name);
    }
    std::vector<std::string> sections;
    // Each command section opens with a "### `name`" heading; comparing the vectors also requires
    // the same order as the help's list.
    const std::regex sectionHeading("\n### `([a-z-]+)`\n");
    for (std::sregex_iterator m(reference.begin(), reference.end(), sectionHeading), end; m != end; ++m)
        sections.push_back((*m)[1]);
    EXPECT_EQ(sections, commands);

    // Group 2 is an option name with one or two dashes; group 1 requires it to start the text or
    // follow a character that is no letter, digit or dash, so the hyphen in "work-folder" is not
    // read as "-folder".
    const std::regex optionName("(^|[^A-Za-z0-9-])(--?[A-Za-z0-9][A-Za-z0-9-]*)");
    for (const std::string& command : commands) {
        const std::size_t at = reference.find("\n### `" + command + "`\n");
        ASSERT_NE(at, std::string::npos) << command;
        // A section runs to the next "### " heading or to the end of the reference.
        const std::string section = reference.substr(at, reference.find("\n### ", at + 1) - at);
        std::set<std::string> listed;
        for (const std::string& line : Lines(Cli(command + " --help").out)) {
            // Option lines start with two blanks and a dash; their first word may hold several
            // names joined by commas, such as "-h,--help".
            if (!StartsWith(line, "  -")) continue;
            std::istringstream words(line.substr(2));
            std::string names;
            words >> names;
            std::istringstream split(names);
            for (std::string name; std::getline(split, name, ',');)
                if (name != "-h" && name != "--help") listed.insert(name);
        }
        EXPECT_FALSE(listed.empty()) << command;
        std::set<std::string> named;
        for (std::sregex_iterator m(section.begin(), section.end(), optionName), end; m != end; ++m)
            named.insert((*m)[2]);
        // Both directions: every listed option is documented, and every name in the section is an
        // option of the command.
        for (const std::string& name : listed) EXPECT_TRUE(named.count(name)) << command << " " << name << " is not in docs/cli.md";
        for (const std::string& name : named) EXPECT_TRUE(listed.count(name)) << command << " " << name << " is no option";
    }
}

TEST_F(CliCommandLine, VersionNamesTheProgramAndItsLibraries) {
    const CliRun r = Cli("--version");
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    // The first line is the program name with the build's TESS_VERSION.
    EXPECT_EQ(lines[0], std::string("tessarion-cli ") + TESS_VERSION);
    for (const char* library : {"libjpeg-turbo", "libpng", "libtiff", "zlib", "FreeImage", "FreeType"}) {
        // A library's line starts with its name, a blank and a version of two or three numbers;
        // each library must have exactly one such line.
        const std::regex line(std::string("^") + library + " [0-9]+\\.[0-9]+(\\.[0-9]+)?.*$");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, line); }),
                  1)
            << library << "\n" << r.out;
    }
}

// JSON output is read back with python3's strict parser; `python` sees it as `d`.
std::string ReadJson(const std::string& file, const std::string& python, int* status,
                     const std::string& extra = "") {
    // The script sits next to the JSON file and gets it as argv[1] and `extra` as argv[2]; a parse
    // error ends python3 with a non-zero status, and only its stdout is returned.
    const std::string script = file + ".py";
    std::ofstream(script) << "import json, sys\nd = json.load(open(sys.argv[1]))\n" << python;
    return Shell("python3 " + Quoted(script) + " " + Quoted(file) + " " + Quoted(extra), status);
}

TEST_F(CliCommandLine, JsonOutputParsesAndSaysWhatTheTextSays) {
    // The same settings listed as text and as JSON; the text copy is handed to the script as
    // argv[2].
    const CliRun text = Cli("properties");
    const CliRun json = Cli("properties --json");
    ASSERT_EQ(json.status, 0) << json.err;
    std::ofstream(dir_ + "/properties.json") << json.out;
    std::ofstream(dir_ + "/properties.txt") << text.out;
    int status = -1;
    // Every setting in the same order with the same name, type, default and range; the
    // script prints the lines that differ.
    const std::string differ = ReadJson(dir_ + "/properties.json",
                                        "text = open(sys.argv[2]).read().splitlines()\n"
                                        "if len(text) != len(d): print('count', len(text), len(d))\n"
                                        "for p, line in zip(d, text):\n"
                                        "    name, kind, rest = line.split(' ', 2)\n"
                                        "    v, t = p['default'], p['type']\n"
                                        "    ok = name == p['name'] and kind == t\n"
                                        "    if t == 'String': ok = ok and rest == '\"' + v + '\"'\n"
                                        "    else:\n"
                                        "        w = rest.split(' ')\n"
                                        "        if t == 'Integer': ok = ok and type(v) is int and int(w[0]) == v\n"
                                        "        if t == 'Double': ok = ok and float(w[0]) == v\n"
                                        "        if t == 'Boolean': ok = ok and (w[0] == 'True') is v\n"
                                        "        if t == 'TColor': ok = ok and w[0] == v\n"
                                        "        if len(w) > 1:\n"
                                        "            lo, hi = w[1].split('..')\n"
                                        "            ok = ok and float(lo) == p['min'] and float(hi) == p['max']\n"
                                        "        else: ok = ok and 'min' not in p\n"
                                        "    if not ok: print(line, p)\n",
                                        &status, dir_ + "/properties.txt");
    // Non-zero means the JSON did not parse or the script failed; an empty `differ` means each
    // text line "name type value lo..hi" agreed with its entry in name, type, default and range,
    // and a line without a range had an entry without "min".
    EXPECT_EQ(status, 0) << json.out.substr(0, 400);
    EXPECT_EQ(differ, "");
    // repr shows the JSON types: the integer 10 and the boolean True print "10 True", while
    // strings would print with quotes.
    EXPECT_EQ(ReadJson(dir_ + "/properties.json",
                       "p = {x['name']: x['default'] for x in d}\n"
                       "print(repr(p['CellCountX']), repr(p['UseBorders']))\n",
                       &status),
              "10 True\n");

    // A 31 x 17 BMP, whose size probe must report under the width and height keys.
    tess::SaveBmpFile(tess::TFastDIB(31, 17), dir_ + "/pic.bmp");
    const CliRun probe = Cli("probe --json " + Quoted(dir_ + "/pic.bmp"));
    ASSERT_EQ(probe.status, 0) << probe.err;
    std::ofstream(dir_ + "/probe.json") << probe.out;
    EXPECT_EQ(ReadJson(dir_ + "/probe.json", "print(d['width'], d['height'])\n", &status), "31 17\n");
    EXPECT_EQ(status, 0);
}

// Calls the completion function as bash does, with the words of a command line.
std::string Complete(const std::vector<std::string>& words, const std::string& setup = "") {
    std::string array;
    // Each word becomes one quoted array element; the last word is the one being completed.
    for (const std::string& w : words) array += " " + Quoted(w);
    // The build's binary folder comes first on PATH, so any tessarion-cli the completion runs is
    // the built one; `setup` runs before the script is sourced.
    const std::string script = "PATH=" + Quoted(TESS_BIN_DIR) + ":$PATH\n" + setup +
                               "source " + Quoted(std::string(TESS_SOURCE_DIR) + "/data/completion/tessarion-cli.bash") +
                               "\n"
                               "COMP_WORDS=(" + array + ")\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_tessarion_cli\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // The script goes into gtest's temporary folder; bash's stderr is dropped so only the answers
    // remain.
    std::ofstream(testing::TempDir() + "complete.sh") << script;
    return Shell("bash " + Quoted(testing::TempDir() + "complete.sh") + " 2>/dev/null");
}

TEST_F(CliCommandLine, BashCompletionOffersCommandsOptionsSettingsAndFiles) {
    const std::string bash = Shell("bash -c " + Quoted("source " + Quoted(std::string(TESS_SOURCE_DIR) +
                                                                          "/data/completion/tessarion-cli.bash") +
                                                       "; complete -p tessarion-cli"));
    // Sourcing the script must register _tessarion_cli as the completion function for
    // tessarion-cli.
    EXPECT_EQ(bash, "complete -F _tessarion_cli tessarion-cli\n");

    fs::create_directories(dir_ + "/cells-folder");
    std::ofstream(dir_ + "/cells-list.txt") << "a.jpg\n";
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offers; // all among the answers
        std::vector<std::string> never;  // none among them
        bool exact = false;              // the answers are exactly `offers`
    };
    // A prefix shared by the folder "cells-folder" and the file "cells-list.txt", to see which
    // options complete folders only and which any name.
    const std::string cells = dir_ + "/cells-";
    // Exact cases require the answers to be exactly `offers`; an exact case with no offers
    // requires no answer at all, as for an Integer setting's value or the second --grid number.
    const Case cases[] = {
        {{"tessarion-cli", ""}, {"render", "probe", "measure", "layout", "crops", "patterns", "--version"}, {}},
        {{"tessarion-cli", "pro"}, {"properties", "probe", "project"}, {}, true},
        {{"tessarion-cli", "render", "--set", "Cell"}, {"CellCountX=", "CellCountY="}, {"CellCountX", "UseBorders="}},
        // Bash splits at "=": the answers are the value only.
        {{"tessarion-cli", "measure", "--set", "UseBorders", "="}, {"True", "False"}, {}, true},
        {{"tessarion-cli", "measure", "--set", "UseBorders", "=", "F"}, {"False"}, {}, true},
        {{"tessarion-cli", "measure", "--set", "CellCountX", "="}, {}, {}, true},
        {{"tessarion-cli", "measure", "--cells", cells}, {cells + "folder", cells + "list.txt"}, {}, true},
        {{"tessarion-cli", "measure", "--grid", "5", ""}, {}, {}, true},
        {{"tessarion-cli", "measure", "--grid", "5", "5", "--th"}, {"--threads"}, {}, true},
        {{"tessarion-cli", "layout", "--border-col"}, {"--border-color", "--border-colour"}, {}, true},
        {{"tessarion-cli", "crops", "--out", cells}, {cells + "folder"}, {cells + "list.txt"}, true},
        {{"tessarion-cli", "probe", cells}, {cells + "folder", cells + "list.txt"}, {}, true},
        {{"tessarion-cli", "help", "me"}, {"measure"}, {}, true},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        const std::vector<std::string> answers = Lines(Complete(c.words));
        std::set<std::string> got(answers.begin(), answers.end());
        // printf with an empty COMPREPLY still prints one empty line.
        got.erase(""); // printf's line for no answers
        for (const std::string& o : c.offers) EXPECT_TRUE(got.count(o)) << line << "-> misses " << o;
        for (const std::string& o : c.never) EXPECT_FALSE(got.count(o)) << line << "-> offers " << o;
        if (c.exact) {
            EXPECT_EQ(got, std::set<std::string>(c.offers.begin(), c.offers.end())) << line;
        }
    }
}

} // namespace

TEST_F(CliCommandLine, CropsAreSquareOrOfTheSizeGiven) {
    // Pictures written by the shared helper; the file named by Source is the one cropped.
    const tess::test::TSmallPictures pictures = tess::test::WriteSmallPictures(dir_ + "/pics/", 300, 200, 0);
    const struct {
        const char* size;
        int width, height;
    } cases[] = {{"", 64, 64}, {"--size 24", 24, 24}, {"--size 30x12", 30, 12}, {"--size 12X30", 12, 30}};
    for (const auto& c : cases) {
        const std::string out = dir_ + "/crops-" + std::to_string(c.width) + "x" + std::to_string(c.height);
        const CliRun r = Cli("crops --out " + Quoted(out) + " --count 3 " + c.size + " " + Quoted(pictures.Source));
        ASSERT_EQ(r.status, 0) << c.size << r.err;
        // The first and third of the three crops are read back and measured.
        for (const char* name : {"/crop_00001.jpg", "/crop_00003.jpg"}) {
            tess::TFastDIB crop;
            ASSERT_TRUE(tess::TryReadImage(out + name, crop)) << c.size;
            EXPECT_EQ(crop.Width(), c.width) << c.size;
            EXPECT_EQ(crop.Height(), c.height) << c.size;
        }
    }
}
