// Fuzz target for image lists (".il"): one picture name a line, as the window's "Load list..."
// reads them. Every name kept is one line of the file, and the names are written back out as a
// list and as the "Show list" table.
#include "FuzzFile.h"

#include "workspace/ImageLists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFuzzFile file;
    const tess::TImageListRead r = tess::ReadImageList(file.Hold(data, size));
    if (!r.Read) return 0;
    for (const auto* names : {&r.Files, &r.Missing})
        for (const std::string& name : *names)
            if (name.empty() || name.find('\n') != std::string::npos || name.size() > size) __builtin_trap();
    for (const std::string& name : r.Files)
        if (name.find('\0') != std::string::npos) __builtin_trap();
    (void)tess::ImageListText(r.Files);
    (void)tess::ImageListReport(r.Missing, ';', "today");
    return 0;
}
