/*
 * Makes a cell image library from a few photographs. It parses the options, with ParseCropSize
 * serving both as the --size check and to read the size afterwards, then makes the output folder.
 * The crop count is shared out over the pictures. For each crop it draws a size and place from one
 * seeded TEngineRandom, copies that rectangle, scales it to the chosen size and saves it as the
 * next numbered JPEG. The first failure stops the command with status 1.
 */
#include "CmdCrops.h"
#include "base/Translate.h"
#include "CliLanguage.h"

#include "Args.h"

#include "base/EngineRandom.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "imaging/Resize.h"
#include "base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tess::cli {

namespace {

// Shared by ParseCropSize and the "4..4096" range shown in the help.
constexpr int kMinSide = 4, kMaxSide = 4096;

// "S" (a square) or "WxH", each side 4..4096.
std::optional<std::pair<int, int>> ParseCropSize(const std::string& text) {
    const auto side = [](std::string_view t) -> std::optional<int> {
        // Signs are refused before parsing, so "+64" and "-64" fail.
        if (t.starts_with('+') || t.starts_with('-')) return std::nullopt;
        const auto v = ParseInteger<int>(t);
        if (!v || *v < kMinSide || *v > kMaxSide) return std::nullopt;
        return v;
    };
    // "640x480" or "640X480" gives (640,480) and "64" gives (64,64); "64x" fails because its
    // height is empty.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) {
        const auto s = side(text);
        if (!s) return std::nullopt;
        return std::pair{*s, *s};
    }
    const auto w = side(std::string_view(text).substr(0, x)), h = side(std::string_view(text).substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

} // namespace

int RunCrops(int argc, char** argv) {
    std::string out;
    int count = 0, seed = 1;
    std::string size = "64";
    std::vector<std::string> pictures;
    TCommandLine cli("crops", "--out DIR --count N [--size S|WxH] [--seed K] PICTURE...",
                     "Cuts crops at random places and scales out of a few large photographs and writes them "
                     "as S x S (or W x H) JPEG files (crop_00001.jpg ...): a ready cell image library.");
    cli.Option("--out", out, "DIR", "the folder for the crops, made when missing")->required();
    cli.Option("--count", count, "N", "how many crops in all, shared evenly between the pictures")
        ->required()
        ->check(WholeNumber(1, 1000000));
    cli.Option("--size", size, "S|WxH", "the side of every square crop, or its width and height, in pixels")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return ParseCropSize(text) ? std::string() : "\"" + text + "\" is not a size S or WxH from 4 to 4096";
            },
            "4..4096"));
    cli.Option("--seed", seed, "K", "the seed of the random places")->check(WholeNumber(0, 999999999));
    cli.Positional("PICTURE", pictures, "the photographs to cut")->required();
    if (auto status = cli.Parse(argc, argv)) return *status;
    // size is either the default "64" or text the --size check accepted, so the parse has a value.
    const auto [width, height] = *ParseCropSize(size);
    std::error_code ec;
    // The error from making the folder is not examined; whether a folder now exists decides.
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out, ec)) {
        Complain("crops", Translated("cannot make the folder \"%s\"", out.c_str()));
        return 1;
    }

    // Written as cameras write them (baseline), and not synced one by one: a library of many
    // small files that is cheap to make again.
    TImageIoOptions io;
    io.JpegProgressive = false;
    io.SyncToDisk = false;
    TEngineRandom random;
    random.Seed(seed);
    int written = 0;
    const int files = int(pictures.size());
    for (int f = 0; f < files; ++f) {
        // An even share of the crops for every picture.
        const int share = count / files + (f < count % files ? 1 : 0);
        if (share == 0) continue;
        TFastDIB picture;
        ReadImage(pictures[std::size_t(f)], picture);
        const int shortSide = std::min(picture.Width(), picture.Height());
        // A picture whose shorter side is under 8 pixels, including one that could not be read
        // into any pixels, ends the command.
        if (shortSide < 8) {
            Complain("crops", Translated("\"%s\" is not a readable picture", pictures[std::size_t(f)].c_str()));
            return 1;
        }
        for (int k = 0; k < share; ++k) {
            // The longer side from a tenth to a half of the picture's short side; the other in
            // the crop's proportion.
            const int side = std::max(4, shortSide / 10 + random.Next(std::max(1, shortSide / 2 - shortSide / 10)));
            // For a 64x32 crop and side 300, cw is 300 and ch is round(300*32/64) = 150; a square
            // crop takes side for both.
            const int cw = width >= height ? side : std::max(1, int(std::lround(double(side) * width / height)));
            const int ch = height >= width ? side : std::max(1, int(std::lround(double(side) * height / width)));
            // Bounds of width-cw+1 and height-ch+1 keep the rectangle inside the picture.
            const int x = random.Next(std::max(1, picture.Width() - cw + 1));
            const int y = random.Next(std::max(1, picture.Height() - ch + 1));
            TFastDIB crop(cw, ch, 24);
            picture.CopyRectTo(crop, 0, 0, x, y, cw, ch);
            ResizeSmooth(crop, width, height);
            char name[32];
            // Numbering runs across all pictures from crop_00001.jpg. %05d only pads, so crop
            // 100000 is crop_100000.jpg, which still fits in 32 bytes.
            std::snprintf(name, sizeof name, "crop_%05d.jpg", written + 1);
            const std::string path = (std::filesystem::path(out) / name).string();
            std::string writeError;
            // The crops already written stay when a later write fails.
            if (!SaveJpeg(crop, 90, path, &writeError, io)) {
                Complain("crops", Translated("cannot write \"%s\": %s", path.c_str(), TranslateMessage(writeError).c_str()));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d crops in %s\n", written, out.c_str());
    return 0;
}

} // namespace tess::cli
