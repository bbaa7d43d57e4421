// A mosaic with hand-made measured lists for the matching tests: every cell and every
// cell image is given its average colour and its samples directly.
#pragma once

#include "engine/EngineOptions.h"
#include "engine/RenderContext.h"
#include "engine/library/U_ImageL.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "patterns/FillingGrid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess::matching_test {

inline TImageLItem& AddItem(TImageL& list, const std::string& name, PixelColour average,
                            const std::vector<std::uint32_t>& samples, int group = 0) {
    TImageLItem item;
    item.Average = average;
    item.MeasuredAverage = average;
    item.SampleCount = std::uint32_t(samples.size());
    item.Group = std::uint8_t(group);
    const int index = list.Count();
    list.Append(name, item);
    std::uint32_t* s = list.Samples(index);
    for (std::size_t i = 0; i < samples.size(); ++i) s[i] = samples[i];
    return *list.GetItem(index);
}

// A plain-colour item: every sample is its average.
inline TImageLItem& AddPlain(TImageL& list, const std::string& name, PixelColour c, int samples, int group = 0) {
    return AddItem(list, name, c, std::vector<std::uint32_t>(std::size_t(samples), c), group);
}

// A countX x countY mosaic with lists ready to be filled, a filling grid of its size, and the
// generator of its render context seeded. The minimum distance (5 by default) is off.
struct TMatchMosaic {
    TFillingGrid Grid;
    TMosaic M;

    TMatchMosaic(int countX, int countY, int sampleX = 1, int sampleY = 1)
        : Grid(countX, countY), M(&Grid) {
        M.Context().Random.Seed(1234);
        M.CellCountX = countX;
        M.CellCountY = countY;
        M.SampleCountX = sampleX;
        M.SampleCountY = sampleY;
        M.MinCellDistance = 0;
        M.SourceCells = M.NewList();
        M.CellImages = M.NewList();
        M.PriorityCells = M.NewList();
        for (TImageL* list : {M.SourceCells.get(), M.CellImages.get(), M.PriorityCells.get()}) {
            list->MosaicXCount = sampleX;
            list->MosaicYCount = sampleY;
        }
        M.CellScores.assign(std::size_t(countX) * std::size_t(countY), 0);
    }
    int Samples() const { return M.SampleCountX * M.SampleCountY; }
    void Cell(PixelColour c) { AddPlain(*M.SourceCells, "src", c, Samples()); }
    void Cells(PixelColour c) {
        for (int i = 0; i < M.CellCountX * M.CellCountY; ++i) Cell(c);
    }
    void Image(PixelColour c, int group = 0, const std::string& name = {}) {
        AddPlain(*M.CellImages, name.empty() ? "img" + std::to_string(M.CellImages->Count()) + ".jpg" : name, c,
                 Samples(), group);
    }
    std::vector<int> Assigned() const {
        std::vector<int> out;
        for (int g = 0; g < M.SourceCells->Count(); ++g) out.push_back(M.SourceCells->GetItem(g)->Assigned);
        return out;
    }
    std::vector<int> UseCounts() const {
        std::vector<int> out;
        for (int k = 0; k < M.CellImages->Count(); ++k) out.push_back(M.CellImages->GetItem(k)->UseCount);
        return out;
    }
};

} // namespace tess::matching_test
