/*
 * Checks picture data against the size its header declares, and sorts decoder warnings into damage
 * reasons. The PNM and Targa checks read just enough header to work out the expected raster size,
 * then count samples or bytes. They return kDataCutShort when the data falls short, and an empty
 * string otherwise, including when the header cannot be read. TDecoderMessages scopes form a
 * per-thread stack through a thread_local pointer, and Report passes each message to the innermost
 * one.
 */
#include "imaging/DamagedData.h"

#include <cctype>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace tess {

namespace {

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

bool Space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the PNM header's next number (blanks and "#" comments before it skipped).
bool HeaderNumber(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::uint64_t& value) {
    // Any number of blanks and '#' comments may come before a number; a comment runs to the end of
    // its line.
    for (;;) {
        while (pos < size && Space(d[pos])) ++pos;
        if (pos < size && d[pos] == '#') {
            while (pos < size && d[pos] != '\n' && d[pos] != '\r') ++pos;
            continue;
        }
        break;
    }
    if (pos >= size || !std::isdigit(d[pos])) return false;
    value = 0;
    while (pos < size && std::isdigit(d[pos])) {
        value = value * 10 + std::uint64_t(d[pos++] - '0');
        // Values above 2^40 fail the read, which PnmDataProblem answers with an empty string.
        if (value > (1ull << 40)) return false;
    }
    return true;
}

// Whole-number samples of an ASCII PNM raster, counted up to `wanted`.
std::uint64_t CountTokens(const std::uint8_t* d, std::size_t size, std::size_t pos, std::uint64_t wanted, bool bits) {
    std::uint64_t n = 0;
    while (pos < size && n < wanted) {
        const std::uint8_t c = d[pos];
        if (c == '#') {
            while (pos < size && d[pos] != '\n' && d[pos] != '\r') ++pos;
            continue;
        }
        if (Space(c)) {
            ++pos;
            continue;
        }
        if (!std::isdigit(c)) return n; // not a raster the decoder reads either
        // For P1 every digit is one pixel, so "0101" counts four; the other ASCII kinds count
        // whole runs of digits.
        if (bits) {
            // Plain PBM: every "0" or "1" is a pixel, blanks or not.
            ++n;
            ++pos;
            continue;
        }
        while (pos < size && std::isdigit(d[pos])) ++pos;
        ++n;
    }
    return n;
}

} // namespace

std::string PnmDataProblem(const std::uint8_t* data, std::size_t size) {
    // Only P1 to P6 are checked; a header without a positive width and height, or with a maxval
    // outside 1..65535, gives an empty string.
    if (size < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return {};
    const int kind = data[1] - '0';
    std::size_t pos = 2;
    std::uint64_t width = 0, height = 0, maxval = 1;
    if (!HeaderNumber(data, size, pos, width) || !HeaderNumber(data, size, pos, height)) return {};
    if (kind != 1 && kind != 4 && !HeaderNumber(data, size, pos, maxval)) return {};
    if (width == 0 || height == 0 || maxval == 0 || maxval > 65535) return {};
    const std::uint64_t pixels = width * height;
    if (kind <= 3) {
        const std::uint64_t wanted = pixels * (kind == 3 ? 3 : 1);
        return CountTokens(data, size, pos, wanted, kind == 1) < wanted ? kDataCutShort : std::string();
    }
    // One whitespace character ends the header of a binary raster.
    ++pos;
    const std::uint64_t sampleBytes = maxval < 256 ? 1 : 2;
    // P4 packs each row into whole bytes, so width 10 takes 2 bytes per row; P5 and P6 use one or
    // two bytes per sample depending on maxval, with three samples per pixel for P6.
    const std::uint64_t wanted = kind == 4 ? (width + 7) / 8 * height : pixels * sampleBytes * (kind == 6 ? 3 : 1);
    // The skipped whitespace can move pos one past the end, hence the guard.
    const std::uint64_t present = pos <= size ? size - pos : 0;
    return present < wanted ? kDataCutShort : std::string();
}

std::string TargaDataProblem(const std::uint8_t* data, std::size_t size) {
    if (size < 18) return {};
    const std::uint32_t type = data[2];
    const std::uint64_t width = Le16(data + 12), height = Le16(data + 14);
    // Bits per pixel are rounded up to bytes: 15 or 16 bits give 2.
    const std::uint64_t bytes = (std::uint64_t(data[16]) + 7) / 8;
    if (width == 0 || height == 0 || bytes == 0 || bytes > 4) return {};
    // The colour map lies between the image id (length in byte 0) and the pixels, and counts only
    // when byte 1 is 1.
    const std::uint64_t map = data[1] == 1 ? Le16(data + 5) * ((std::uint64_t(data[7]) + 7) / 8) : 0;
    std::uint64_t pos = 18 + data[0] + map;
    if (pos > size) return kDataCutShort;
    const std::uint64_t pixels = width * height;
    if (type == 1 || type == 2 || type == 3) return size - pos < pixels * bytes ? kDataCutShort : std::string();
    if (type != 9 && type != 10 && type != 11) return {};
    // Run-length packets: a header byte, then one pixel repeated or that many literal pixels.
    std::uint64_t covered = 0;
    while (covered < pixels) {
        if (pos >= size) return kDataCutShort;
        const std::uint8_t head = data[pos++];
        // Header 0x83 repeats one pixel 4 times; header 0x03 is followed by 4 literal pixels.
        const std::uint64_t count = (head & 0x7F) + 1;
        const std::uint64_t need = head & 0x80 ? bytes : count * bytes;
        if (size - pos < need) return kDataCutShort;
        pos += need;
        // The last packet may run past the pixel count and still counts as covering it.
        covered += count;
    }
    return {};
}

bool JpegWarningMeansCutShort(int code) { return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER; }

bool JpegWarningMeansCorrupt(int code) {
    return code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC ||
           code == JWRN_NOT_SEQUENTIAL || code == JWRN_BOGUS_PROGRESSION;
}

std::string JpegWarningProblem(std::string_view text) {
    auto starts = [text](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    const std::string said = " (" + std::string(text) + ")";
    if (starts("Premature end of JPEG file") || starts("Corrupt JPEG data: premature end of data segment"))
        return kDataCutShort + said;
    if (starts("Corrupt JPEG data: bad Huffman code") || starts("Corrupt JPEG data: bad arithmetic code") ||
        starts("Corrupt JPEG data: found marker") || starts("Invalid SOS parameters") ||
        starts("Inconsistent progression sequence"))
        return kDataCorrupt + said;
    return {};
}

namespace {
thread_local TDecoderMessages* gMessages = nullptr;
} // namespace

// Pushes this scope, and the destructor pops it, so scopes must end in the reverse order of their
// creation, as nested locals do.
TDecoderMessages::TDecoderMessages() : outer_(gMessages) { gMessages = this; }

TDecoderMessages::~TDecoderMessages() { gMessages = outer_; }

void TDecoderMessages::Report(std::string_view message) {
    TDecoderMessages* m = gMessages;
    if (!m) return;
    // Only the first 200 characters are kept and checked, and each field is set once, so later
    // messages never replace it; with no live scope the message is dropped.
    if (m->first_.empty()) m->first_ = std::string(message.substr(0, 200));
    if (m->damage_.empty()) m->damage_ = JpegWarningProblem(message.substr(0, 200));
}

} // namespace tess
