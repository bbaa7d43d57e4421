/*
 * Readies a mosaic's text or ASCII-art mode before a render. The text rules reshape the typed
 * text, and TextToCodePage turns UTF-8 into the font's one-byte code page. PrepareCharacterMosaic
 * writes the chosen mode, the text and the mask name into the run's working values. Glyph sets
 * come through GlyphSetOnce, which keeps the last set's key and files in the render context's memo
 * and writes a new set only when the key changes or a file has gone.
 */
#include "engine/text/TextMosaic.h"

#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "base/EngineRandom.h"
#include "base/Log.h"
#include "base/WorkFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iconv.h>
#include <system_error>
#include <vector>

namespace tess {

// ---- Text rules ----------------------------------------------------------------------------------

std::string RepeatTextToFill(const std::string& text, std::int64_t cells) {
    // Returning here matters: with empty text the loop below would never grow out and would spin
    // forever whenever cells > 0.
    if (text.empty()) return text;
    std::string out = text;
    while (std::int64_t(out.size()) < cells) out += text;
    return out;
}

namespace {

// The search resumes after the inserted text (at + to.size()), so a replacement that itself holds
// `from` is never scanned again.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

} // namespace

std::string RandomizeText(TEngineRandom& random, std::string text) {
    ReplaceAll(text, "<br>", " ");
    ReplaceAll(text, "<BR>", " ");
    // The count is capped so it fits the std::int32_t given to random.Next; empty text gives n = 0
    // and both passes do nothing.
    const auto n = std::int32_t(std::min<std::size_t>(text.size(), 0x7fffffff));
    for (int pass = 0; pass < 2; ++pass)
        for (std::int32_t i = 0; i < n; ++i) std::swap(text[std::size_t(i)], text[std::size_t(random.Next(n))]);
    return text;
}

bool IsWordLetter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
        case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        case 0x9A: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        case 0xAF: case 0xB9: case 0xBA: case 0xBC: case 0xBE: case 0xBF:
            return true;
        default: break;
    }
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE) || (c >= 0xE0 && c <= 0xF6) ||
           (c >= 0xF8 && c <= 0xFE);
}

// Words are runs of IsWordLetter bytes; every other byte, digits included, only separates words
// and is never moved.
std::string RandomizeCharsInWords(TEngineRandom& random, std::string text) {
    bool firstWord = true;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsWordLetter(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsWordLetter(static_cast<unsigned char>(text[end]))) ++end;
        const std::size_t length = end - i;
        // The first word needs 5 letters and later words 4. For "abcd", the inner stretch is "bc"
        // (inner = 2), and each of its two positions swaps with random.Next(2). Three-letter words
        // have an inner stretch of 1 and would not change anyway.
        if (length >= (firstWord ? 5u : 4u)) {
            // The inner stretch: second letter to second-to-last.
            const std::size_t innerStart = i + 1;
            const auto inner = std::int32_t(length - 2);
            for (std::int32_t k = 0; k < inner; ++k)
                std::swap(text[innerStart + std::size_t(k)], text[innerStart + std::size_t(random.Next(inner))]);
        }
        // This is cleared after the first word whether or not it was long enough to shuffle.
        firstWord = false;
        i = end;
    }
    return text;
}

namespace {

// True only when the text has at least one non-ASCII byte and every lead byte from 0xC2 to 0xF4 is
// followed by its continuation bytes; any other byte of 0x80 or above fails.
bool ValidUtf8WithNonAscii(const std::string& s) {
    bool nonAscii = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        // For "é" (C3 A9), i = 0 and extra = 1, and 1 >= 2 is false. A lead byte as the last byte
        // gives i + 1 >= size and fails.
        if (i + std::size_t(extra) >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + std::size_t(k)]) & 0xC0) != 0x80) return false;
        i += std::size_t(extra) + 1;
    }
    return nonAscii;
}

} // namespace

// Pure ASCII, invalid UTF-8 and a code page iconv cannot open all return the input unchanged.
std::string TextToCodePage(const std::string& text, int charset) {
    if (!ValidUtf8WithNonAscii(text)) return text;
    iconv_t cd = iconv_open(CharsetCodePage(charset), "UTF-8");
    if (cd == iconv_t(-1)) return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buf[256];
    while (inLeft > 0) {
        char* outPtr = buf;
        std::size_t outLeft = sizeof buf;
        // Whatever this call wrote before stopping is appended first, so a full buffer or a bad
        // character loses no converted bytes.
        const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buf, std::size_t(outPtr - buf));
        if (r == std::size_t(-1)) {
            // E2BIG only means the 256-byte buffer filled; the next pass starts with an empty one.
            if (errno == E2BIG) continue;
            // A character the code page lacks: one "?" for its whole UTF-8 sequence.
            out += '?';
            // The skip covers the lead byte plus any continuation bytes, so a three-byte character
            // becomes one "?".
            std::size_t skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

// ---- Files ------------------------------------------------------------------------------------------

std::string GlyphFolder() { return WorkFolder() + "Images/chars/"; }
std::string FontColourTilePath() { return GlyphFolder() + "_temp_ascii_art.bmp"; }

void RemoveFontColourTile() {
    // The error_code overload reports a missing file through ec instead of throwing.
    std::error_code ec;
    std::filesystem::remove(FontColourTilePath(), ec);
}

// ---- The render's preparation -----------------------------------------------------------------------

namespace {

std::string GlyphSetKey(const TGlyphFont& f, int w, int h, const std::string* set, bool invert,
                        const std::string& folder) {
    // The key changes with any change of folder, font, charset, style, size, cell size, invert, or
    // the set ("all" for the full set), and any such change forces a new glyph set.
    std::string key = folder + "|" + f.Name + "|" + std::to_string(f.Charset) + "|" + std::to_string(f.Bold) +
                      std::to_string(f.Italic) + std::to_string(f.Underline) + "|" + std::to_string(f.SizePercent) +
                      "|" + std::to_string(w) + "x" + std::to_string(h) + "|" + std::to_string(invert) + "|";
    key += set ? "set:" + *set : std::string("all");
    return key;
}

std::vector<std::string> GlyphSetOnce(TGlyphSetMemo& memo, const TGlyphFont& font, int w, int h,
                                      const std::string* set, bool invert, const std::string& folder) {
    const std::string key = GlyphSetKey(font, w, h, set, invert, folder);
    if (memo.Key == key && !memo.Files.empty() &&
        std::all_of(memo.Files.begin(), memo.Files.end(), [](const std::string& f) { return FileExists(f); }))
        return memo.Files;
    // The key is cleared before MakeGlyphSet runs. If that call throws, the memo then cannot pair
    // the old files with the new key.
    memo.Key.clear();
    memo.Files = MakeGlyphSet(font, w, h, set, invert, folder);
    memo.Key = key;
    return memo.Files;
}

// An empty string counts as blank, since all_of over no characters is true.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

bool PrepareCharacterMosaic(const TMosaic& m, const TTextMosaicOptions& options) {
    TGlyphSetMemo& memo = m.Context().GlyphSet;
    TRunState::TWorkingValues& working = m.Context().Run.Working;
    const std::string folder = GlyphFolder();
    // ASCII art is checked first, so it wins when both UseAscii and UseChars are on.
    if (m.EffectiveUseAscii()) {
        if (Blank(options.AsciiRamp)) {
            Log("ASCII art needs characters in its ramp; rendering a picture mosaic");
            working.UseAscii = false;
            return false;
        }
        working.UseChars = true;
        working.UseAlphaMask = true;
        working.UseCellAlphaMask = false;
        working.AlphaMaskFileName = folder + "32.bmp";
        // The ramp is converted to the code page before it becomes the glyph set's characters, so
        // each character is one byte. Its masks are always inverted.
        const std::string ramp = TextToCodePage(options.AsciiRamp, options.Font.Charset);
        m.CellImageFiles = GlyphSetOnce(memo, options.Font, m.CellWidth, m.CellHeight, &ramp, true, folder);
        MakeFontColourTile(options.Font.Colour, folder + "_temp_ascii_art.bmp");
        return true;
    }
    // A text mode with no text is switched off for this run only; the settings are left alone.
    if (!m.EffectiveUseChars()) return false;
    if (m.EffectiveUseCharsText().empty()) {
        working.UseChars = false;
        return false;
    }
    std::string text = TextToCodePage(m.EffectiveUseCharsText(), options.Font.Charset);
    // Repeating comes before both shuffles, so these act on the whole filled text rather than on
    // one copy.
    if (options.RepeatText) text = RepeatTextToFill(text, m.CellCount());
    if (options.RandomizeText) text = RandomizeText(m.Context().Random, std::move(text));
    if (options.RandomizeCharsInWords) text = RandomizeCharsInWords(m.Context().Random, std::move(text));
    working.UseCharsText = std::move(text);
    working.AlphaMaskFileName = folder + "32.bmp";
    // The full set's file list is not kept here; only the memo holds it.
    GlyphSetOnce(memo, options.Font, m.CellWidth, m.CellHeight, nullptr, options.InvertCharMask, folder);
    return true;
}

bool PrepareCharacterMosaic(const TMosaic& m) { return PrepareCharacterMosaic(m, m.Context().Text); }

} // namespace tess
