#include "CmdPatterns.h"

#include "base/WorkFolder.h"
#include "layout/ShippedPatterns.h"

#include <cstdio>
#include <string>

namespace tess::cli {

int RunPatterns(int argc, char** argv) {
    std::string folder;
    bool overwrite = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--overwrite") {
            overwrite = true;
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            std::fprintf(stderr, "tessarion-cli patterns: unknown argument \"%s\"\n", arg.c_str());
            std::fprintf(stderr, "usage: tessarion-cli patterns [FOLDER] [--overwrite]\n");
            return 2;
        }
    }
    if (folder.empty()) folder = WorkFolder() + "Pat";
    std::string error;
    if (!WriteShippedPatterns(folder, &error, overwrite)) {
        std::fprintf(stderr, "tessarion-cli patterns: %s\n", error.c_str());
        return 1;
    }
    for (const TShippedPattern& p : MakeShippedPatterns()) std::printf("%s/%s\n", folder.c_str(), p.FileName.c_str());
    return 0;
}

} // namespace tess::cli
