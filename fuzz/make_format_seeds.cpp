// Writes seed inputs for the fuzz targets of the file formats into ROOT/<target>/: pattern
// definitions (the shipped ones, compressed and plain), grid files, containers, cache files
// of both kinds and cell lists. Each seed starts with the byte its target reads first, where
// the target reads one.
#include "base/Checksum.h"
#include "engine/library/U_ImageL.h"
#include "imaging/BmpCodec.h"
#include "patterns/Container.h"
#include "patterns/FillingGrid.h"
#include "patterns/GridFile.h"
#include "patterns/PatternDef.h"
#include "patterns/ShippedPatterns.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void Seed(const fs::path& dir, const std::string& name, const std::string& bytes, int choice = -1) {
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary);
    if (choice >= 0) f.put(char(choice));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

void Put32(std::string& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(char(std::uint8_t(v >> (8 * k))));
}

// The checksum block the cache files end with.
void Seal(std::string& b) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
    const std::uint32_t sum = tess::TChecksum::Of(p, b.size());
    b.append(tess::kImageLChecksumTag, 4);
    Put32(b, sum);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_format_seeds ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path scratch = root / "scratch";
    fs::create_directories(scratch);

    // Patterns: every shipped definition as a file and as its plain sequence.
    for (const tess::TShippedPattern& p : tess::MakeShippedPatterns()) {
        const std::string file = (scratch / "p.mpd").string();
        if (!tess::SavePatternFile(file, p.Definition)) return 1;
        Seed(root / "pattern", p.FileName + ".file", Bytes(file), 0);
        const std::vector<std::uint8_t> plain = tess::EncodePatternDefinition(p.Definition);
        Seed(root / "pattern", p.FileName + ".plain", std::string(plain.begin(), plain.end()), 1);
    }

    // Grids: a small grid with merged cells, compressed and as plain text.
    tess::TFillingGrid grid(6, 4);
    grid.Merge(0, 0, 2, 2);
    grid.Merge(1, 3, 3, 2);
    const tess::TGridSaveResult saved =
        tess::SaveGridFile(grid, (scratch / "g.grid").string(), tess::DefaultLockKeys().Project);
    if (!saved.Ok) return 1;
    Seed(root / "grid", "compressed", Bytes(saved.Path));
    Seed(root / "grid", "plain", tess::GridFileText(grid));

    // Containers: a text under each key, and an empty one.
    const std::string text = "gridversion1\r\n3\r\n2\r\n-\r\n1,1,1,1,1,1\r\n";
    Seed(root / "container", "project", tess::CompressText(text, tess::DefaultLockKeys().Project));
    Seed(root / "container", "pattern", tess::CompressText(text + text, tess::DefaultLockKeys().Pattern));
    Seed(root / "container", "empty", tess::CompressText("", tess::DefaultLockKeys().Project));

    // A measured list of three items on a 2 x 2 grid, as the program writes it; the choice
    // byte asks the target for that grid (x = 2, y = 2) and three items (the count bits).
    tess::TImageL list;
    list.MosaicXCount = list.MosaicYCount = 2;
    for (int i = 0; i < 3; ++i) {
        tess::TImageLItem item;
        item.SampleCount = 4;
        item.Width = 12 + i;
        item.Height = 9;
        item.Average = 0x102030u * std::uint32_t(i + 1);
        list.Append("/pictures/cell" + std::to_string(i) + ".jpg", item);
        for (int k = 0; k < 4; ++k) list.Samples(i)[k] = 0x010203u * std::uint32_t(k + 3 * i);
    }
    list.LoadFromFile((scratch / "none.mem").string(), 7, 1, 0); // the identifier the target expects
    if (!list.SaveToFile((scratch / "l.mem").string())) return 1;
    const int listChoice = (1 << 1) | (1 << 3) | (3 << 5);
    Seed(root / "cache", "list", Bytes((scratch / "l.mem").string()), listChoice);

    // A picture cache of three 4 x 4 pictures.
    std::string names, entries;
    for (int i = 0; i < 3; ++i) {
        names += "/pictures/cell" + std::to_string(i) + ".jpg\r\n";
        tess::TFastDIB pic(4, 4, 24);
        pic.Fill(tess::MakePixel(40 * i, 80, 200 - 30 * i));
        std::vector<std::uint8_t> bmp;
        tess::SaveBmpToStream(pic, bmp);
        Put32(entries, std::uint32_t(bmp.size()));
        entries.append(bmp.begin(), bmp.end());
    }
    std::string pictures;
    Put32(pictures, 3);
    Put32(pictures, std::uint32_t(names.size()));
    pictures += names + entries;
    Put32(pictures, 12345678);
    Seal(pictures);
    Seed(root / "cache", "pictures", pictures, 1);

    // Cell lists: LF and CR LF lines, blank lines, no end of line.
    Seed(root / "cell_list", "lf", "/a/one.jpg\n/a/two.png\n\n/b/three.bmp\n");
    Seed(root / "cell_list", "crlf", "one.jpg\r\ntwo.tif\r\n");
    Seed(root / "cell_list", "last", "only.gif");

    fs::remove_all(scratch);
    return 0;
}
