/*
 * Shows render progress as a 40-column bar redrawn in place, or as one plain line per change; Show
 * skips repeated positions, and Finish ends the line only after a bar was drawn.
 */
#include "ProgressBar.h"

#include <algorithm>

namespace tess::cli {

TProgressBar::TProgressBar(std::FILE* out, bool interactive) : out_(out), interactive_(interactive) {}

void TProgressBar::Show(int position) {
    position = std::clamp(position, 0, 100);
    if (position == last_) return;
    last_ = position;
    if (!interactive_) {
        std::fprintf(out_, "progress %d%%\n", position);
        std::fflush(out_);
        return;
    }
    constexpr int width = 40;
    // Position 37 fills 37 * 40 / 100 = 14 columns, and the other 26 are dots.
    const int filled = position * width / 100;
    std::string bar(std::size_t(filled), '#');
    bar.append(std::size_t(width - filled), '.');
    std::fprintf(out_, "\r[%s] %3d%%", bar.c_str(), position);
    std::fflush(out_);
    open_ = true;
}

void TProgressBar::Finish() {
    if (open_) std::fputc('\n', out_);
    open_ = false;
}

std::string FormatElapsed(double seconds) {
    // Negative durations count as zero; 3725 seconds gives 01:02:05.
    long total = seconds < 0 ? 0 : long(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
    return buf;
}

} // namespace tess::cli
