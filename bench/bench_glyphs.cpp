// Writing a text mosaic's full glyph set (codes 33..255 and the space) for small, medium and
// large cells, with the supersampling factor each size gets; and a whole cell export of a
// 300 x 200 grid.
#include "engine/text/Glyphs.h"
#include "engine/reports/Reports.h"
#include "engine/U_MosaicComp.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tess;

namespace {

std::string Folder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("tess_bench_glyphs_" + std::to_string(getpid()))).string() + "/";
    return folder;
}

void BM_MakeGlyphSet(benchmark::State& state) {
    const int side = int(state.range(0));
    TGlyphFont font; // falls back to Liberation Mono
    for (auto _ : state) benchmark::DoNotOptimize(MakeGlyphSet(font, side, side, nullptr, false, Folder()));
    state.SetItemsProcessed(state.iterations() * 224);
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}
BENCHMARK(BM_MakeGlyphSet)->Arg(10)->Arg(40)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CellExportText(benchmark::State& state) {
    TMosaic m;
    m.CellCountX = 300;
    m.CellCountY = 200;
    m.CellWidth = m.CellHeight = 40;
    m.TargetImageFileName = "/out/target.jpg";
    m.SourceCells = m.NewList();
    m.CellImages = m.NewList();
    for (int k = 0; k < 1000; ++k) m.CellImages->Append("/pictures/holiday/img_" + std::to_string(k) + ".jpg");
    for (int j = 0; j < 60000; ++j) {
        TImageLItem item;
        item.Assigned = (j * 7919) % 1000;
        item.Average = std::uint32_t(j * 2654435761u) & 0xFFFFFF;
        m.SourceCells->Append("src", item);
    }
    for (auto _ : state) benchmark::DoNotOptimize(CellExportText(m, {}));
    state.SetItemsProcessed(state.iterations() * 60000);
}
BENCHMARK(BM_CellExportText)->Unit(benchmark::kMillisecond);

} // namespace
