// Fuzz target for the command line's cell list file: one picture path a line.
#include "FuzzFile.h"

#include "app/cli/CellFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFuzzFile file;
    std::vector<std::string> files;
    std::string error;
    const bool ok = tess::cli::CellFiles(file.Hold(data, size), files, error);
    if (ok == files.empty() || (!ok && error.empty())) __builtin_trap();
    for (const std::string& f : files)
        if (f.empty() || f.find('\n') != std::string::npos) __builtin_trap();
    return 0;
}
