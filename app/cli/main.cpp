// tessarion-cli: the headless renderer.
#include "Args.h"
#include "CliLanguage.h"
#include "CmdCrops.h"
#include "CmdHtmlAscii.h"
#include "CmdImage.h"
#include "CmdLayout.h"
#include "CmdMeasure.h"
#include "CmdMovie.h"
#include "CmdPatterns.h"
#include "CmdProject.h"
#include "CmdProperties.h"
#include "CmdRender.h"
#include "CmdTiles.h"
#include "Version.h"
#include "CmdZoom.h"

#include "base/WorkFolder.h"
#include "workspace/Language.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// One entry of the command table: the word typed after the program name, the function that runs
// it, and its line in the usage text.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// Commands are looked up and listed in this order; each run function gets argv shifted so that its
// own name is argv[0].
const Command kCommands[] = {
    {"properties", tess::cli::RunProperties, "list every render setting with its type, default and range"},
    {"render", tess::cli::RunRender, "render a mosaic from a source picture and cell images"},
    {"convert", tess::cli::RunConvert, "re-write a picture in another format, band by band"},
    {"probe", tess::cli::RunProbe, "print a picture's width and height from its header"},
    {"measure", tess::cli::RunMeasure, "measure cell images into their cache"},
    {"layout", tess::cli::RunLayout, "draw a pattern's cell layout"},
    {"crops", tess::cli::RunCrops, "cut square cell images out of photographs"},
    {"movie", tess::cli::RunMovie, "render one mosaic per frame picture into JPEG frames or an AVI movie"},
    {"patterns", tess::cli::RunPatterns, "write the shipped pattern definitions"},
    {"project", tess::cli::RunProject, "show the keys of a project or template file"},
    {"html-ascii", tess::cli::RunHtmlAscii, "write a picture as ASCII art in a web page"},
    {"zoom", tess::cli::RunZoom, "cut a picture into a zoomable web tile pyramid with its viewer page"},
    {"tiles", tess::cli::RunTiles, "tile prices and exports of the last render (price), the size calculator (calc)"},
};

// Lists each command padded to 12 columns beside its summary, adds the exit-status text, and wraps
// the whole text before printing it; a line longer than 511 bytes would be cut by snprintf.
void PrintUsage(std::FILE* out) {
    std::string text = "usage: tessarion-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
                       "       tessarion-cli COMMAND --help   the options of one command\n"
                       "       tessarion-cli --version        versions of it and its libraries\n"
                       "\nBuilds mosaic pictures without a window.\n\ncommands:\n";
    for (const Command& c : kCommands) {
        char line[512];
        std::snprintf(line, sizeof line, "  %-12s %s\n", c.name, c.summary);
        text += line;
    }
    text += "\n" + std::string(tess::cli::kExitStatusHelp) + "\n";
    std::fputs(tess::cli::WrapHelp(text).c_str(), out);
}

// Exact, case-sensitive match; anything else, including options such as --help, gives null.
const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The message goes to stderr in the interface language, and the run ends as a usage error.
int UnknownCommand(std::string_view name) {
    std::fprintf(stderr, "tessarion-cli: %s\n",
                 tess::cli::Translated("unknown command \"%s\" (tessarion-cli --help lists them)",
                                       std::string(name).c_str())
                     .c_str());
    return tess::cli::kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // With no command at all the usage goes to stderr as an error, while asked-for help below goes
    // to stdout with success.
    if (argc < 2) {
        PrintUsage(stderr);
        return tess::cli::kExitUsage;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return tess::cli::kExitDone;
    }
    if (name == "--version") {
        std::fputs(tess::cli::VersionText().c_str(), stdout);
        return tess::cli::kExitDone;
    }
    // "help COMMAND" is "COMMAND --help".
    if (name == "help") {
        if (argc == 2) {
            PrintUsage(stdout);
            return tess::cli::kExitDone;
        }
        const Command* c = FindCommand(argv[2]);
        if (!c) return UnknownCommand(argv[2]);
        // A writable copy, because run takes char*; the command sees argc 2 and argv {COMMAND,
        // --help}, ending in null like a real argv.
        char help[] = "--help";
        char* args[] = {argv[2], help, nullptr};
        return c->run(2, args);
    }
    // A mistyped command or option is told in the interface language too.
    tess::TLanguage language(tess::WorkFolder());
    tess::cli::UseInterfaceLanguage(language);
    // For `tessarion-cli render a b`, render gets argc 3 and argv {render, a, b}.
    if (const Command* c = FindCommand(name)) return c->run(argc - 1, argv + 1);
    // A lone "-" is not taken for an option and falls through to the unknown-command message.
    if (name.size() > 1 && name[0] == '-') {
        std::fprintf(stderr, "tessarion-cli: %s\n",
                     tess::cli::Translated("unknown option \"%s\" (tessarion-cli --help lists the commands)", argv[1])
                         .c_str());
        return tess::cli::kExitUsage;
    }
    return UnknownCommand(name);
}
