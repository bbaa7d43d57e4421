// Loading an image list of 100,000 entries: the file read, the existence check of every entry
// and the main window's list taking them. "Existing" makes every file (empty, in one folder);
// "Missing" names files that are not there, so every entry is reported and left out.
#include "ui/ThumbnailList.h"
#include "workspace/ImageLists.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100'000;

struct ListFolder {
    std::string root;
    std::string list;
    ListFolder(bool makeFiles) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-bench-il-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::vector<std::string> files;
        files.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            files.push_back(root + "/cells/image_" + std::to_string(i) + ".jpg");
        }
        std::filesystem::create_directories(root + "/cells");
        if (makeFiles)
            for (const auto& f : files) std::ofstream(f, std::ios::binary);
        list = root + "/list.il";
        tess::SaveImageList(list, files);
    }
    ~ListFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void LoadList(benchmark::State& state, bool existing) {
    ListFolder folder(existing);
    std::size_t kept = 0;
    tess::TThumbnailList list("mFileImages");
    for (auto _ : state) {
        tess::TImageListRead r = tess::ReadImageList(folder.list);
        list.SetItems(r.Files);
        kept = r.Files.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["kept"] = double(kept);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_LoadImageList_Existing(benchmark::State& state) { LoadList(state, true); }
void BM_LoadImageList_Missing(benchmark::State& state) { LoadList(state, false); }

} // namespace

BENCHMARK(BM_LoadImageList_Existing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageList_Missing)->Unit(benchmark::kMillisecond);
