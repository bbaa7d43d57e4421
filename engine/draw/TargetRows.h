// Something besides the target file that takes the target's rows while it is assembled (a
// zoom pyramid made during the render), so nothing needs to read the finished file back.
#pragma once

#include <cstdint>

namespace tess {

class ITargetRowSink {
public:
    virtual ~ITargetRowSink() = default;
    // Assembly starts: the target's size in pixels as it is written (after the antialias
    // shrink; a target cut into strips counts as one picture of all its strips).
    virtual void TargetBegin(int width, int height) = 0;
    // The next row from the top: width pixels of blue, green, red, exactly as the file gets it.
    virtual void TargetRow(const std::uint8_t* bgr) = 0;
    // Assembly ended; complete is false after a stop or a failure.
    virtual void TargetEnd(bool complete) = 0;
};

} // namespace tess
