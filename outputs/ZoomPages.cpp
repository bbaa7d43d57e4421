/*
 * Writes the viewer page beside a pyramid. WriteZoomPage creates the format's scripts folder and
 * copies Leaflet and the tile-layer script into it. It then reads the format's template, fills it
 * with FillDeepZoomTemplate or FillOpenZoomTemplate and writes index.htm. The fill functions use
 * the escaping helpers, the colour helpers and ZoomViewSize, which maps an index of the view size
 * list to pixels. A failed script copy does not stop the page: the path is still returned, with
 * `why` set.
 */
#include "outputs/ZoomPages.h"

#include "base/DataFolder.h"
#include "base/ReadFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace tess {

namespace fs = std::filesystem;

namespace {

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // expanded again: replacing "a" with "aa" in "a" gives "aa" and ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose flushes the buffer, so its failure counts as well as a short write.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

// The pyramid's levels for the OpenZoom page, "w,h,c,r;..." from the smallest.
std::string LevelList(int width, int height, int tileSize) {
    // For example 1000 x 600 with 256-pixel tiles gives eleven entries, from "1,1,1,1;" up to
    // "1000,600,4,3;", each ending in a semicolon.
    std::string s;
    for (const TZoomLevel& l : ZoomLevels(width, height, tileSize))
        s += std::to_string(l.Width) + "," + std::to_string(l.Height) + "," + std::to_string(l.Columns) + "," +
             std::to_string(l.Rows) + ";";
    return s;
}

bool CopyInto(const std::string& from, const std::string& folder, std::string& why) {
    std::error_code ec;
    const fs::path to = fs::path(folder) / fs::path(from).filename();
    // An existing copy is replaced, so a rerun picks up newer viewer files; the message names the
    // source.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        why = "cannot copy " + from + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

std::string ZoomTemplateFolder() { return DataFolder() + "/zoom"; }

std::string LeafletFolder() {
    std::error_code ec;
    const std::string own = ZoomTemplateFolder() + "/leaflet";
    // Only leaflet.js is checked; the style sheet is expected beside it.
    if (fs::exists(own + "/leaflet.js", ec)) return own;
    return "/usr/share/javascript/leaflet";
}

const std::vector<std::string>& ZoomViewSizes() {
    static const std::vector<std::string> sizes{"400x300", "500x400", "600x450", "700x500",
                                                "800x600", "900x700", "fullscreen"};
    return sizes;
}

void ZoomViewSize(int index, int& width, int& height) {
    // The seventh entry, "fullscreen", repeats 900 x 700 so that the indices match ZoomViewSizes.
    static const int kSizes[][2] = {{400, 300}, {500, 400}, {600, 450}, {700, 500}, {800, 600}, {900, 700}, {900, 700}};
    // An out-of-range index falls back to 3, which is 700 x 500.
    if (index < 0 || index > 6) index = kDefaultZoomViewSize;
    width = kSizes[index][0];
    height = kSizes[index][1];
}

std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Both quote marks are escaped, so the text can stand in an attribute quoted either way.
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string NonAsciiAsReferences(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length and smallest value of a sequence by its lead byte; C0, C1 and F5..FF
        // never lead.
        std::size_t length = 0;
        char32_t code = 0, least = 0;
        // For example "é" is C3 A9: the lead byte gives length 2 and code 3, the loop makes (3 <<
        // 6) | 0x29 = 0xE9, and the output is "&#233;".
        if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07, least = 0x10000;
        // A sequence cut off by the end of the text is not valid.
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (b[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (b[i + k] & 0x3F);
        }
        // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above 0x10FFFF
        // and UTF-16 surrogates.
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        // Only the lead byte is taken, as Latin-1 (a lone 0xE9 also gives "&#233;"), and the bytes
        // after it are examined afresh.
        if (!valid) code = c, length = 1;
        out += "&#" + std::to_string(static_cast<std::uint32_t>(code)) + ';';
        i += length;
    }
    return out;
}

std::string PercentEncodeSegment(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned, so the high nibble indexes kHex correctly: "é" becomes "%C3%A9"
    // and a space becomes "%20".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string HtmlColour(TColor colour) {
    char buf[8];
    // Eight bytes hold '#', six hex digits and the terminator.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", TColorR(colour), TColorG(colour), TColorB(colour));
    return buf;
}

std::string TextColourFor(TColor background) {
    const int r = TColorR(background), g = TColorG(background), b = TColorB(background);
    // Any channel 50 or more away from 15 makes the text dark. Only a background near #0F0F0F gets
    // its complement, so #0F0F0F gives #F0F0F0.
    if (std::abs(r - 15) >= 50 || std::abs(g - 15) >= 50 || std::abs(b - 15) >= 50) return "#0F0F0F";
    return HtmlColour(TColor(0xFFFFFF) & ~background);
}

std::string FillDeepZoomTemplate(const std::string& text, const std::string& name, int width, int height,
                                 int tileSize, bool png, const TZoomPageOptions& page) {
    std::string s = text;
    // The slash is added after encoding so it stays a path separator instead of becoming %2F.
    ReplaceAll(s, "$tiledir$", HtmlEscape(PercentEncodeSegment(name + "_files") + "/"));
    ReplaceAll(s, "$viewWidth$", std::to_string(width));
    ReplaceAll(s, "$viewHeight$", std::to_string(height));
    ReplaceAll(s, "$tileSize$", std::to_string(tileSize));
    ReplaceAll(s, "$tileFormat$", png ? "png" : "jpg");
    ReplaceAll(s, "$backColor$", HtmlColour(page.PageBackground));
    ReplaceAll(s, "$backColorZoom$", HtmlColour(page.ZoomBackground));
    ReplaceAll(s, "$textColor$", TextColourFor(page.PageBackground));
    // The title is HTML-escaped only; characters beyond ASCII are left as they are.
    ReplaceAll(s, "$title$", HtmlEscape(name));
    return s;
}

std::string FillOpenZoomTemplate(std::string s, const std::string& name, int width, int height, int tileSize, bool png,
                                 const TZoomPageOptions& page) {
    // Templates made for the publishing tool carry its own markers: only the page between the
    // doctype and the first "$%$[" is kept.
    if (s.find("$%$.html") != std::string::npos) {
        if (const std::size_t doc = s.find("<!DOCTYPE html"); doc != std::string::npos) s.erase(0, doc);
        if (const std::size_t cut = s.find("$%$["); cut != std::string::npos) s.erase(cut + 1);
    }
    int viewW = 0, viewH = 0;
    ZoomViewSize(page.ViewSize, viewW, viewH);
    const std::string tiles = HtmlEscape(PercentEncodeSegment(name + "_files"));
    ReplaceAll(s, "$xmlfilename$", HtmlEscape(PercentEncodeSegment(name + ".xml")));
    ReplaceAll(s, "$tiledir$", tiles);
    // Both the template's own placeholders and the publishing tool's "$%$(...)" markers get the
    // same values.
    ReplaceAll(s, "$%$(TilePath)", tiles);
    ReplaceAll(s, "$viewWidth$", std::to_string(viewW));
    ReplaceAll(s, "$%$(BrowserWidth)", std::to_string(viewW));
    ReplaceAll(s, "$viewHeight$", std::to_string(viewH));
    ReplaceAll(s, "$%$(BrowserHeight)", std::to_string(viewH));
    ReplaceAll(s, "$backColorZoom$", HtmlColour(page.ZoomBackground));
    ReplaceAll(s, "$backColor$", HtmlColour(page.PageBackground));
    ReplaceAll(s, "$textColor$", TextColourFor(page.PageBackground));
    ReplaceAll(s, "$levels$", LevelList(width, height, tileSize));
    ReplaceAll(s, "$tileSize$", std::to_string(tileSize));
    ReplaceAll(s, "$tileFormat$", png ? "png" : "jpg");
    ReplaceAll(s, "$title$", HtmlEscape(name));
    return s;
}

std::string WriteZoomPage(const std::string& folder, const std::string& name, int width, int height,
                          const TZoomOptions& zoom, const TZoomPageOptions& page, std::string& why) {
    // An empty TemplateFolder means the data folder's "zoom" folder.
    const std::string data = page.TemplateFolder.empty() ? ZoomTemplateFolder() : page.TemplateFolder;
    const std::string leaflet = LeafletFolder();
    const bool deep = zoom.Format == TZoomFormat::DeepZoom;
    // The scripts folder has a fixed name per format, apart from the tiles' {name}_files folder.
    const std::string files = folder + (deep ? "/deepzoom_files" : "/openzoom_files");
    std::error_code ec;
    fs::create_directories(files, ec);
    if (ec) {
        why = "cannot create " + files + ": " + ec.message();
        return {};
    }
    // Missing viewer files leave the copies missing; the page is still written.
    std::string copyWhy;
    // The style sheet is tried only when the script copied; the format's own script is always
    // tried, and copyWhy keeps the last failure.
    bool copied = CopyInto(leaflet + "/leaflet.js", files, copyWhy) && CopyInto(leaflet + "/leaflet.css", files, copyWhy);
    copied = CopyInto(deep ? data + "/deepzoom/leaflet-deepzoom.js" : data + "/openzoom/openzoom_files/leaflet-openzoom.js",
                      files, copyWhy) && copied;
    const std::string templ = deep ? data + "/deepzoom/template.html"
                                   : data + "/openzoom/openzoom_templates/" +
                                         (page.ViewSize == 6 ? "fullscreen-black.htm" : "black.htm");
    const TFileText templateFile = ReadWholeFile(templ);
    if (!templateFile) {
        why = "cannot read the template " + templ;
        return {};
    }
    const std::string& text = templateFile.Text;
    // The DeepZoom page gets the picture's own width and height for its view; the OpenZoom page
    // maps page.ViewSize to pixels.
    const std::string html = deep ? FillDeepZoomTemplate(text, name, width, height, zoom.TileSize, zoom.Png, page)
                                  : FillOpenZoomTemplate(text, name, width, height, zoom.TileSize, zoom.Png, page);
    const std::string path = folder + "/index.htm";
    // An existing page is overwritten.
    if (!WriteText(path, html)) {
        why = "cannot write " + path;
        return {};
    }
    // The page exists but some viewer files may be missing: the path is returned and `why` says
    // what failed.
    if (!copied) why = copyWhy;
    return path;
}

} // namespace tess
