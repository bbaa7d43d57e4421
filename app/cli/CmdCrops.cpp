#include "CmdCrops.h"

#include "base/EngineRandom.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tess::cli {

namespace {

int Usage(const std::string& message) {
    std::fprintf(stderr, "tessarion-cli crops: %s\n", message.c_str());
    std::fprintf(stderr, "usage: tessarion-cli crops --out DIR --count N [--size S] [--seed K] PICTURE...\n");
    return 2;
}

bool ParseCount(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    const int v = std::stoi(text);
    if (v < low || v > high) return false;
    out = v;
    return true;
}

} // namespace

int RunCrops(int argc, char** argv) {
    std::string out;
    int count = 0, size = 64, seed = 1;
    std::vector<std::string> pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--count" && i + 1 < argc) {
            if (!ParseCount(argv[++i], 1, 1000000, count)) return Usage("--count needs a number from 1 to 1000000");
        } else if (arg == "--size" && i + 1 < argc) {
            if (!ParseCount(argv[++i], 4, 4096, size)) return Usage("--size needs a number from 4 to 4096");
        } else if (arg == "--seed" && i + 1 < argc) {
            if (!ParseCount(argv[++i], 0, 999999999, seed)) return Usage("--seed needs a whole number");
        } else if (!arg.empty() && arg[0] != '-') {
            pictures.push_back(arg);
        } else {
            return Usage("unknown argument \"" + arg + "\"");
        }
    }
    if (out.empty() || count == 0) return Usage("--out and --count are required");
    if (pictures.empty()) return Usage("no pictures to cut");
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out, ec)) {
        std::fprintf(stderr, "tessarion-cli crops: cannot make the folder \"%s\"\n", out.c_str());
        return 1;
    }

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
        if (shortSide < 8) {
            std::fprintf(stderr, "tessarion-cli crops: \"%s\" is not a readable picture\n", pictures[std::size_t(f)].c_str());
            return 1;
        }
        for (int k = 0; k < share; ++k) {
            // Sides from a tenth to a half of the picture's short side.
            const int side = std::max(4, shortSide / 10 + random.Next(std::max(1, shortSide / 2 - shortSide / 10)));
            const int x = random.Next(std::max(1, picture.Width() - side + 1));
            const int y = random.Next(std::max(1, picture.Height() - side + 1));
            TFastDIB crop(side, side, 24);
            picture.CopyRectTo(crop, 0, 0, x, y, side, side);
            ResizeSmooth(crop, size, size);
            char name[32];
            std::snprintf(name, sizeof name, "crop_%05d.jpg", written + 1);
            const std::string path = (std::filesystem::path(out) / name).string();
            std::string writeError;
            if (!SaveJpeg(crop, 90, path, &writeError)) {
                std::fprintf(stderr, "tessarion-cli crops: cannot write \"%s\": %s\n", path.c_str(), writeError.c_str());
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d crops in %s\n", written, out.c_str());
    return 0;
}

} // namespace tess::cli
