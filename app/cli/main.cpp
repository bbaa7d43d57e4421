// tessarion-cli: the headless renderer.
#include "CmdCrops.h"
#include "CmdImage.h"
#include "CmdLayout.h"
#include "CmdMeasure.h"
#include "CmdPatterns.h"
#include "CmdRender.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* help;
};

const Command kCommands[] = {
    {"properties", tess::cli::RunProperties, "list every render setting with its type and default"},
    {"render", tess::cli::RunRender, "render a mosaic: --set Name=Value ... [--log FILE] [--verbose]"},
    {"convert", tess::cli::RunConvert, "IN OUT [--band-rows N] [--quality Q] [--dpi D]: re-write a picture band by band"},
    {"probe", tess::cli::RunProbe, "FILE: print WIDTH HEIGHT from the file's header"},
    {"measure", tess::cli::RunMeasure, "--cells DIR|LISTFILE --grid X Y [--set Name=Value ...]: measure cell images into their cache"},
    {"layout", tess::cli::RunLayout, "--pattern FILE.mpd --out FILE.png [--cells X Y] [--cell-size W H] ...: draw a pattern's layout"},
    {"crops", tess::cli::RunCrops, "--out DIR --count N [--size S] [--seed K] PICTURE...: cut square cell images out of photographs"},
    {"patterns", tess::cli::RunPatterns, "[FOLDER] [--overwrite]: write the shipped pattern definitions"},
};

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: tessarion-cli COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-12s %s\n", c.name, c.help);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    for (const Command& c : kCommands)
        if (name == c.name) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tessarion-cli: unknown command \"%s\"\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
