#pragma once

namespace tess::cli {

// `layout --pattern FILE.mpd --out FILE.png [--cells X Y] [--cell-size W H] [options]`: draws
// the pattern's layout as the pattern test window does (every cell a random plain colour
// composited through its shape, with borders, gap, jitter and rotation as set), so that a
// pattern can be judged without a render.
int RunLayout(int argc, char** argv);

} // namespace tess::cli
