#pragma once

namespace tess::cli {

// `measure --cells DIR|LISTFILE --grid X Y [--set Name=Value ...]`: measures a cell image
// library into its signature cache (or finds the cache already made) and says how fast,
// whether the cache was reused, and where it is.
int RunMeasure(int argc, char** argv);

} // namespace tess::cli
