/*
 * Prints the key/value pairs of a mosaic project or template file in file order, either as
 * key=value lines or as one JSON object. After parsing, the action word is checked.
 * ReadProjectFile then yields the parsed text or an error. Its Pairs and Variant feed the output.
 */
#include "CmdProject.h"

#include "Args.h"

#include "workspace/ProjectFile.h"

#include <cstdio>
#include <string>

namespace tess::cli {

int RunProject(int argc, char** argv) {
    std::string action, file;
    bool json = false;
    TCommandLine cli("project", "show FILE [--json]",
                     "Prints the keys of a mosaic project (.mos) or template (.mot), compressed, plain or positional, "
                     "one \"key=value\" a line in file order (a positional file shows the keys of its lines).");
    cli.Positional("ACTION", action, "show")->required();
    cli.Positional("FILE", file, "the project or template file")->required();
    cli.Flag("--json", json, "print {\"file\", \"variant\", \"keys\": [[key, value], ...]} instead");
    if (auto status = cli.Parse(argc, argv)) return *status;
    // Both positionals are required, so any ACTION other than "show" is a usage error rather than
    // a failure.
    if (action != "show") return cli.UsageError("unknown action \"" + action + "\" (show is the one there is)");

    std::string error;
    const auto text = ReadProjectFile(file, &error);
    if (!text) return cli.Failure(file + ": " + error);
    const auto pairs = text->Pairs();
    if (!json) {
        for (const auto& [key, value] : pairs) std::printf("%s=%s\n", key.c_str(), value.c_str());
        return kExitDone;
    }
    std::string out = "{\"file\": " + JsonString(file) + ", \"variant\": " +
                      JsonString(ProjectVariantName(text->Variant())) + ", \"keys\": [";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The separator goes before every pair but the first, so a file with no keys gives "keys":
        // [].
        if (i) out += ", ";
        out += "[" + JsonString(pairs[i].first) + ", " + JsonString(pairs[i].second) + "]";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return kExitDone;
}

} // namespace tess::cli
