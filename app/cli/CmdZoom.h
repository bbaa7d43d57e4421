#pragma once

namespace tess::cli {

// `zoom IMAGE|DIR --out DIR [--format deepzoom|openzoom] [--tile T] [--png|--quality Q]
// [--overwrite] [--no-page] [--view-size S] [--verbose]`: cuts a picture, or every picture of a
// folder, into a zoomable tile pyramid with its viewer page in DIR/{name}/.
int RunZoom(int argc, char** argv);

} // namespace tess::cli
