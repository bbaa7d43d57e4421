#include "CmdCrops.h"
#include "base/Translate.h"
#include "CliLanguage.h"

#include "Args.h"

#include "base/EngineRandom.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tess::cli {

int RunCrops(int argc, char** argv) {
    std::string out;
    int count = 0, size = 64, seed = 1;
    std::vector<std::string> pictures;
    TCommandLine cli("crops", "--out DIR --count N [--size S] [--seed K] PICTURE...",
                     "Cuts square crops at random places and scales out of a few large photographs and writes "
                     "them as S x S JPEG files (crop_00001.jpg ...): a ready cell image library.");
    cli.Option("--out", out, "DIR", "the folder for the crops, made when missing")->required();
    cli.Option("--count", count, "N", "how many crops in all, shared evenly between the pictures")
        ->required()
        ->check(WholeNumber(1, 1000000));
    cli.Option("--size", size, "S", "the side of every crop in pixels")->check(WholeNumber(4, 4096));
    cli.Option("--seed", seed, "K", "the seed of the random places")->check(WholeNumber(0, 999999999));
    cli.Positional("PICTURE", pictures, "the photographs to cut")->required();
    if (auto status = cli.Parse(argc, argv)) return *status;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out, ec)) {
        Complain("crops", Translated("cannot make the folder \"%s\"", out.c_str()));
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
            Complain("crops", Translated("\"%s\" is not a readable picture", pictures[std::size_t(f)].c_str()));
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
