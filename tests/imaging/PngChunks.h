// Reading back the colour chunks of a PNG file the program wrote: the chunk list as stored,
// and what libpng makes of them.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tess::testing {

struct TPngChunk {
    std::string Type;
    std::vector<std::uint8_t> Data;
};

// Every chunk in file order (empty when the file is not a PNG).
inline std::vector<TPngChunk> PngChunks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<TPngChunk> chunks;
    if (b.size() < 8 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return chunks;
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::size_t length = std::size_t(b[at]) << 24 | std::size_t(b[at + 1]) << 16 | std::size_t(b[at + 2]) << 8 |
                                   std::size_t(b[at + 3]);
        if (at + 12 + length > b.size()) break;
        TPngChunk c;
        c.Type.assign(b.begin() + long(at + 4), b.begin() + long(at + 8));
        c.Data.assign(b.begin() + long(at + 8), b.begin() + long(at + 8 + length));
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return chunks;
}

// The file says its pixels are sRGB: one sRGB chunk (perceptual intent) and one gAMA chunk of
// 1/2.2 (45455), both before the pixel data, and no other gamma; libpng reads them so.
inline void ExpectTaggedSrgb(const std::string& path) {
    SCOPED_TRACE(path);
    const std::vector<TPngChunk> chunks = PngChunks(path);
    ASSERT_FALSE(chunks.empty());
    int srgb = 0, gama = 0;
    bool pixelsSeen = false;
    for (const TPngChunk& c : chunks) {
        if (c.Type == "IDAT") pixelsSeen = true;
        if (c.Type == "sRGB") {
            ++srgb;
            EXPECT_FALSE(pixelsSeen);
            EXPECT_EQ(c.Data, std::vector<std::uint8_t>{0});
        }
        if (c.Type == "gAMA") {
            ++gama;
            EXPECT_FALSE(pixelsSeen);
            EXPECT_EQ(c.Data, (std::vector<std::uint8_t>{0, 0, 0xB1, 0x8F})); // 45455
        }
    }
    EXPECT_EQ(srgb, 1);
    EXPECT_EQ(gama, 1);

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    int intent = -1;
    png_fixed_point gamma = 0;
    volatile bool read = false; // set between setjmp and a possible longjmp
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        read = png_get_sRGB(png, info, &intent) != 0 && png_get_gAMA_fixed(png, info, &gamma) != 0;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    EXPECT_TRUE(read);
    EXPECT_EQ(intent, PNG_sRGB_INTENT_PERCEPTUAL);
    EXPECT_EQ(gamma, 45455);
}

} // namespace tess::testing
