#pragma once

namespace tess::cli {

// `tiles price ...` prices the tiles of the last render and writes the exports; `tiles calc
// physical|paper ...` runs the mosaic size calculator.
int RunTiles(int argc, char** argv);

} // namespace tess::cli
