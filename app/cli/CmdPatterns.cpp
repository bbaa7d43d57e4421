/*
 * Writes the shipped pattern definitions into a folder and prints one path per pattern.
 */
#include "CmdPatterns.h"

#include "Args.h"

#include "base/WorkFolder.h"
#include "patterns/ShippedPatterns.h"

#include <cstdio>
#include <string>

namespace tess::cli {

int RunPatterns(int argc, char** argv) {
    std::string folder;
    bool overwrite = false;
    TCommandLine cli("patterns", "[FOLDER] [--overwrite]",
                     "Writes the shipped pattern definitions (.MPD) into FOLDER and lists the files.");
    cli.Positional("FOLDER", folder, "where to write them; the work folder's \"Pat\" folder when not given");
    cli.Flag("--overwrite", overwrite, "replace definitions already there (they are kept otherwise)");
    if (auto status = cli.Parse(argc, argv)) return *status;
    // An empty FOLDER, whether omitted or given as an empty argument, falls back to the work
    // folder's "Pat".
    if (folder.empty()) folder = WorkFolder() + "Pat";
    std::string error;
    if (!WriteShippedPatterns(folder, &error, overwrite)) {
        return cli.Failure(error);
    }
    // The list comes from MakeShippedPatterns, not from what was written, so files kept without
    // --overwrite are listed too.
    for (const TShippedPattern& p : MakeShippedPatterns()) std::printf("%s/%s\n", folder.c_str(), p.FileName.c_str());
    return 0;
}

} // namespace tess::cli
