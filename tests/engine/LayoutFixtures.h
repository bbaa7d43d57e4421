// Small pattern definitions built in memory for the layout tests.
#pragma once

#include "engine/layout/U_Layout.h"
#include "patterns/PatternDef.h"

#include <memory>
#include <string>
#include <vector>

namespace tess::testing_layout {

// Adds a node of the kind below `parent` (top level when null) and returns it.
inline TPatternNode* Add(TPatternDefinition& def, TPatternNode* parent, int kind, std::string name = {},
                         int useAs = uaMiddle, int repeat = 1, bool random = false) {
    auto node = MakePatternNode(kind);
    if (!name.empty()) node->Record.Name = name;
    node->Record.UseAs = std::uint8_t(useAs);
    node->Record.RepeatCount = repeat;
    node->Record.Random = random ? 1 : 0;
    node->Parent = parent;
    TPatternNode* raw = node.get();
    (parent ? parent->Children : def.Roots).push_back(std::move(node));
    return raw;
}

// A 1-bit shape image: index 0 (inside) in the rectangle [x0, x1) x [y0, y1) of surface
// coordinates, 1 elsewhere. Without a rectangle the whole image is inside.
inline TFastDIB ShapeImage(int size, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = size;
    if (y1 < 0) y1 = size;
    TFastDIB img(size, size, 1);
    img.SetBWPalette();
    img.FillIndex(1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) img.SetIndex(size - 1 - y, x, 0);
    return img;
}

inline TPatternNode* AddPattern(TPatternDefinition& def, TPatternNode* group, int x, int y, int xe, int ye,
                                int repeat = 1, const TFastDIB& shape = ShapeImage(20)) {
    TPatternNode* p = Add(def, group, pkPattern, "Pattern", uaMiddle, repeat);
    TPatternImageBlock& b = *p->Image;
    b.Width = shape.Width();
    b.Height = shape.Height();
    b.OffsetX = x;
    b.OffsetY = y;
    b.OffsetXE = xe;
    b.OffsetYE = ye;
    b.DataSize = std::uint32_t(shape.Size());
    b.Pixels.assign(shape.Bits(), shape.Bits() + shape.Size());
    return p;
}

// One Middle line group with one line, one Middle pattern group and one pattern.
inline TPatternDefinition SinglePattern(int x, int y, int xe, int ye, const TFastDIB& shape = ShapeImage(20)) {
    TPatternDefinition def;
    TPatternNode* lg = Add(def, nullptr, pkLineGroup);
    TPatternNode* line = Add(def, lg, pkLine);
    TPatternNode* pg = Add(def, line, pkPatternGroup);
    AddPattern(def, pg, x, y, xe, ye, 1, shape);
    return def;
}

inline TLayoutSettings Grid(int cx, int cy, int w, int h) {
    TLayoutSettings s;
    s.CellCountX = cx;
    s.CellCountY = cy;
    s.CellWidth = w;
    s.CellHeight = h;
    s.PatternName = "memory.mpd";
    return s;
}

// Records the messages a layout shows; registered on the layout it watches.
class TRecordingHost : public ILayoutHost {
public:
    TRecordingHost() = default;
    explicit TRecordingHost(TLayout& layout) { layout.SetHost(this); }
    void ShowLayoutMessage(const std::string& text) override { Messages.push_back(text); }
    void PatternLoaded(int x, int y, bool stretch) override {
        MultiX = x;
        MultiY = y;
        Stretch = stretch;
    }
    std::vector<std::string> Messages;
    int MultiX = 0, MultiY = 0;
    bool Stretch = false;
};

} // namespace tess::testing_layout
