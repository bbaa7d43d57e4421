// What the material list says about the cell images while matching: whether a file may be
// used and how strongly it is preferred. The material window implements it; renders without
// one (the CLI, tests) treat every image as available at full priority. A render finds it in its
// render context.
#pragma once

#include <string>

namespace tess {

class IMaterialPriorities {
public:
    virtual ~IMaterialPriorities() = default;
    // True when the table says nothing beyond the defaults (then UsedCellPriority is off).
    virtual bool IsDefault() const = 0;
    // Priority 0..100 of the file with this index in the cell image list; 0 = not used.
    virtual int PriorityOfRow(int fileIndex) const = 0;
    // Priority 0..100 of a file by its path; 0 = not used or not listed.
    virtual int PriorityOfFile(const std::string& path) const = 0;
};

} // namespace tess
