// Fuzz target for ".grid" files (compressed with the project key, or plain text).
#include "FuzzFile.h"

#include "base/Log.h"
#include "patterns/Container.h"
#include "patterns/GridFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tess::SetLogSink({}), true);
    (void)quiet;
    static TFuzzFile file;
    tess::TFillingGrid grid(4, 3);
    const tess::TGridLoadResult r =
        tess::LoadGridFile(grid, file.Hold(data, size), tess::DefaultLockKeys().Project, [] { return true; });
    if (r.Status == tess::TGridLoadStatus::Loaded) {
        // A grid that loaded is whole: every cell and its span can be asked for.
        for (int row = 0; row < grid.Rows(); ++row)
            for (int column = 0; column < grid.Columns(); ++column) grid.Span(row, column);
        (void)tess::GridFileText(grid);
    }
    return 0;
}
