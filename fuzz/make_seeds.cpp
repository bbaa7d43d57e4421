// Writes one small picture per reader into a folder, each prefixed with the byte that
// sends it to that reader in fuzz_image_read.
#include "imaging/BmpCodec.h"
#include "imaging/ImageWrite.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads a whole file; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> Bytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The choice byte is written before the bytes, so each seed is one byte longer than the picture it
// carries.
void Seed(const std::string& dir, const std::string& name, std::uint8_t choice, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.put(char(choice));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    // 13 pixels of 3 bytes make 39-byte rows, so the BMP seed needs row padding; the channel
    // values below stay in range: 12*19=228, 8*28=224 and at most 15*17=255.
    tess::TFastDIB pic(13, 9, 24);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) pic.SetPixel(y, x, tess::MakePixel(x * 19, y * 28, (x ^ y) * 17));
    std::vector<std::uint8_t> bmp;
    tess::SaveBmpToStream(pic, bmp);
    Seed(dir, "bmp", 0, bmp);
    Seed(dir, "bmp_keep", 3, bmp);
    // Saved as constructed, this picture takes the writer's 8-bit path, which puts PaletteSize()
    // colour-table entries ahead of one byte per pixel.
    tess::TFastDIB grey(13, 9, 8);
    std::vector<std::uint8_t> bmp8;
    tess::SaveBmpToStream(grey, bmp8);
    Seed(dir, "bmp8", 0, bmp8);
    // Temporary files share the ".seed" prefix inside the output folder and are removed before
    // returning.
    const std::string tmp = dir + "/.seed";
    tess::TImageIoOptions options;
    // options is reused: the JPEG and PNG writes below keep the last TIFF code, and the PNG write
    // keeps JpegProgressive true from the last pass of the JPEG loop.
    for (int code : {0, 1, 5, 6}) {
        options.TiffCompression = code;
        tess::WriteImageFileInBands(pic, tmp + ".tif", 4, nullptr, options);
        Seed(dir, "tif" + std::to_string(code), 1, Bytes(tmp + ".tif"));
        Seed(dir, "tif_probe" + std::to_string(code), 7, Bytes(tmp + ".tif"));
    }
    for (bool progressive : {false, true}) {
        options.JpegProgressive = progressive;
        tess::WriteImageFileInBands(pic, tmp + ".jpg", 4, nullptr, options);
        const auto j = Bytes(tmp + ".jpg");
        const std::string p = progressive ? "_progressive" : "";
        Seed(dir, "jpe" + p, 2, j);
        Seed(dir, "jpeg_scaled" + p, 4 + 64, j);
        Seed(dir, "jpeg_walk" + p, 5, j);
        Seed(dir, "jpg_hint" + p, 11, j);
    }
    tess::WriteImageFileInBands(pic, tmp + ".png", 4, nullptr, options);
    // 8 and 125 choose the reduced decoder with and without the FreeImage routes; 125 asks
    // for a larger picture than the seed holds.
    Seed(dir, "png_reduced", 8, Bytes(tmp + ".png"));
    Seed(dir, "png_reduced_up", 125, Bytes(tmp + ".png"));
    Seed(dir, "png", 9, Bytes(tmp + ".png"));
    Seed(dir, "png_probe", 6, Bytes(tmp + ".png"));
    std::remove((tmp + ".tif").c_str());
    std::remove((tmp + ".jpg").c_str());
    std::remove((tmp + ".png").c_str());
    return 0;
}
