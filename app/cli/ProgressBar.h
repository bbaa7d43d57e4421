// Progress for a terminal: a bar redrawn in place when stderr is a terminal, otherwise
// one plain line per change so that logs of scripted runs stay readable.
#pragma once

#include <cstdio>
#include <string>

namespace tess::cli {

class TProgressBar {
public:
    explicit TProgressBar(std::FILE* out, bool interactive);
    // Shows a position 0..100; repeated positions are not shown again.
    void Show(int position);
    // Ends the bar's line.
    void Finish();

private:
    std::FILE* out_;
    bool interactive_;
    int last_ = -1;
    bool open_ = false;
};

// "HH:MM:SS" of a duration in seconds.
std::string FormatElapsed(double seconds);

} // namespace tess::cli
