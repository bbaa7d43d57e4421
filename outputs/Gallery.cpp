/*
 * Builds an HTML gallery for each rendered mosaic sheet. While a sheet renders, AddCellFile and
 * AddCellArea record the rectangle each cell picture covers; SheetStart and SheetEnd bracket the
 * sheet. SheetEnd then runs a TWriter, which copies the mosaic, the button pictures and every cell
 * picture into the gallery folder. It then writes one index page, an image map over the mosaic (or
 * over a grid of tiles), and optional per-image and info pages. imageOffset_ carries the image
 * numbering from sheet to sheet, so only the first sheet resets it, clears the lost-file lists and
 * removes old pages.
 */
#include "outputs/Gallery.h"

#include "base/AtomicFile.h"
#include "base/DataFolder.h"
#include "base/ImageFormats.h"
#include "base/Parallel.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "outputs/GalleryImages.h"
#include "outputs/ZoomPages.h"
#include "base/TimeStamp.h"
#include "base/Paths.h"
#include "base/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace tess {

// ---- Lists offered --------------------------------------------------------------------------

const std::vector<std::string>& GalleryIndexNames() {
    // The index page names a user may choose; Run falls back to "thumb.html" for any name not in
    // this list.
    static const std::vector<std::string> names = {
        "index.html",    "index.htm",    "thumb.html",         "thumb.htm",         "gallery.html",
        "gallery.htm",   "gallery_index.html", "gallery_index.htm", "pictures.html", "pictures.htm",
        "mosaic.html",   "mosaic.htm"};
    return names;
}

const std::vector<std::string>& GalleryFontSizes() {
    // Built once: "none", then 1..7, +1..+7 and -1..-7, 22 entries in all; FontSizeAttribute emits
    // no size for a value outside this list.
    static const std::vector<std::string> sizes = [] {
        std::vector<std::string> s = {"none"};
        for (int i = 1; i <= 7; ++i) s.push_back(std::to_string(i));
        for (int i = 1; i <= 7; ++i) s.push_back("+" + std::to_string(i));
        for (int i = 1; i <= 7; ++i) s.push_back("-" + std::to_string(i));
        return s;
    }();
    return sizes;
}

const std::vector<std::string>& GalleryButtonSets() {
    // Run clamps the chosen index to 0..3 and copies from the folder Set1..Set4 of the same
    // position.
    static const std::vector<std::string> sets = {"Default buttons", "Small buttons", "Plain green", "Round brown"};
    return sets;
}

const std::vector<std::string>& GalleryColourSchemes() {
    static const std::vector<std::string> schemes = {"Default (white-gray)", "black", "white", "green",
                                                     "dark green", "blue", "light blue", "red"};
    return schemes;
}

TGalleryScheme GalleryColourScheme(int index) {
    static const std::array<TGalleryScheme, 8> schemes = {{
        {0x808080, 0xFFFFFF, 0x000000, 0x000000, 0x666666, 0x000000},
        {0x111111, 0x000000, 0xFFFFFF, 0x111111, 0x000000, 0x808080},
        {0xEEEEEE, 0xFFFFFF, 0x000000, 0xDDDDDD, 0x808080, 0x808080},
        {0x00A000, 0x007D00, 0x81EB81, 0x1A4E1A, 0x114D11, 0x000000},
        {0x0A300A, 0x144414, 0x398D39, 0x000000, 0x000000, 0x000000},
        {0xC63E41, 0x8C2A2A, 0xDA7E80, 0x000000, 0x000000, 0x000000},
        {0xE58789, 0xF1ABAD, 0xA32D30, 0x000000, 0x000000, 0x000000},
        {0x2F33D5, 0x2629AA, 0x7376DF, 0x000000, 0x000000, 0x000000},
    }};
    // An index outside 0..7 is clamped, so -1 gives the first scheme and 12 the last.
    return schemes[std::size_t(std::clamp(index, 0, 7))];
}

// ---- Helpers ----------------------------------------------------------------------------------

std::string GetField(const std::string& line, int n) {
    // Fields are numbered from 1 and split at '|'; n of 0 or 1 gives the first field. Example:
    // GetField("a|b|c", 2) skips past the first bar to start 2, stops at the bar at 3 and answers
    // "b"; GetField("a|b", 3) runs out of bars and answers empty.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t bar = line.find('|', start);
        if (bar == std::string::npos) return {};
        start = bar + 1;
    }
    // The last field runs to the end of the line.
    const std::size_t end = line.find('|', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string IndexPageName(const std::string& chosen, int n) {
    // Page 0 keeps the chosen name; later pages get their 1-based number before the extension, so
    // "thumb.html" with n 2 becomes "thumb_3.html".
    if (n <= 0) return chosen;
    return WithoutExtension(chosen) + "_" + std::to_string(n + 1) + ExtensionOf(chosen);
}

std::string GalleryCopyNumber(const std::string& path) {
    // A bitwise CRC-32 over "|" plus the path: the register starts at all ones and is not inverted
    // at the end. The result is read as a signed 32-bit value and its magnitude printed in
    // decimal.
    std::uint32_t crc = 0xFFFFFFFFu;
    const std::string text = "|" + path;
    for (unsigned char c : text) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // Widened to 64 bits so that the magnitude of the most negative 32-bit value, 2147483648, can
    // be printed.
    const std::int64_t signedValue = std::int32_t(crc);
    return std::to_string(signedValue < 0 ? -signedValue : signedValue);
}

namespace {

std::string Upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Hex2(int v) {
    // Two upper-case hex digits of the low byte of v, e.g. 255 gives "FF" and 10 gives "0A".
    static const char* kHex = "0123456789ABCDEF";
    return {kHex[(v >> 4) & 15], kHex[v & 15]};
}

std::string Colour(TColor c) {
    // The low byte of TColor is printed first, then the second and third, so 0x0000FF becomes
    // "#FF0000".
    return "#" + Hex2(int(c & 0xFF)) + Hex2(int((c >> 8) & 0xFF)) + Hex2(int((c >> 16) & 0xFF));
}

std::string WithSlash(std::string folder) {
    // An empty folder stays empty, so joining it to a file name leaves a relative path.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool HomeLinkAllowed(const std::string& link) {
    // Only http and https links, or relative links, may be the home link.
    if (link.empty()) return false;
    const std::string lower = [&] {
        std::string s = link;
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) return true;
    // A relative link: no scheme before the first "/", "?" or "#", and not protocol-relative.
    if (lower.rfind("//", 0) == 0) return false;
    // A colon counts as a scheme only before the first "/", "?" or "#". "mailto:x" has no such
    // sign, so find_first_of answers npos, which no colon position exceeds, and the link is
    // refused; "page.html?a:b" has its colon after "?" and is allowed.
    const std::size_t colon = lower.find(':');
    return colon == std::string::npos || colon > lower.find_first_of("/?#");
}

bool SamePath(const std::string& a, const std::string& b) {
    // Any error, such as a missing file, answers false.
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Copies a file, replacing an existing copy; a failure is logged and answered false.
bool CopyFileOver(const std::string& from, const std::string& to) {
    // copy_file reports an error when source and target are the same file, so that case counts as
    // done.
    if (SamePath(from, to)) return true;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) LogError("WriteThumbIndex", "cannot copy " + from + " to " + to + ": " + ec.message());
    return !ec;
}

// Saves a page; an existing file is replaced only when it is one of our pages.
TGalleryWrite SavePage(const std::string& file, const std::vector<std::string>& lines) {
    // A foreign file at the page's name is never overwritten; Note records it in kept_.
    if (FileExists(file) && !IsOurPage(file)) {
        LogError("WriteThumbIndex", file + " exists and was not written by Tessarion; left as it is");
        return TGalleryWrite::Kept;
    }
    std::string text;
    // Every line, the last included, ends with CR LF.
    for (const std::string& line : lines) text += line + "\r\n";
    TAtomicFile out(file);
    // TAtomicFile writes the text and commits it; a failed open, write or commit answers Failed
    // and is logged.
    out.SetSync(false); // pages are cheap to write again; thousands of syncs are not
    if (!out.IsOpen() || !out.Write(text) || !out.Commit()) {
        LogError("WriteThumbIndex", "cannot write " + file + ": " + out.Error());
        return TGalleryWrite::Failed;
    }
    return TGalleryWrite::Written;
}

std::string ButtonRoot(const TGallerySettings& s) {
    // The button folder is chosen in order: the user's folder, then the work folder's own set when
    // its Set1/_up.gif exists, then the data folder's buttons.
    if (!s.ButtonFolder.empty()) return WithSlash(s.ButtonFolder);
    const std::string own = WorkFolder() + "Images/Buttons/";
    if (FileExists(own + "Set1/_up.gif")) return own;
    return DataFolder() + "/buttons/";
}

// Pictures of the pages are written without waiting for the disk, like the pages.
TImageIoOptions PageIo() {
    TImageIoOptions io;
    io.SyncToDisk = false;
    return io;
}

// The eight button pictures copied from the chosen set; ImageButton and Gap refer to them by these
// names in the gallery folder.
constexpr std::array<const char*, 8> kButtonFiles = {"_home.gif", "_blank.gif", "_first.gif", "_last.gif",
                                                     "_prev.gif", "_next.gif",  "_exif.gif",  "_up.gif"};

} // namespace

std::string GalleryCopyName(const std::string& path, const std::string& ext) {
    // "/pics/cat.png" with ".jpg" becomes "cat_<number>.jpg"; the number from the whole path keeps
    // two cat.png pictures in different folders apart, and one path always gives the same name.
    return StemOf(path) + "_" + GalleryCopyNumber(path) + ext;
}

std::string GalleryTextColour(TColor font, TColor background) {
    // The font colour is kept when any one byte differs from the background's by more than 49;
    // otherwise the background's inverse is used. Example: font 0x101010 on 0x000000 differs by 16
    // per byte, so the text becomes "#FFFFFF".
    bool differs = false;
    for (int shift : {0, 8, 16})
        if (std::abs(int((font >> shift) & 0xFF) - int((background >> shift) & 0xFF)) > 49) differs = true;
    return Colour(differs ? font : (~background & 0xFFFFFF));
}

std::string GalleryEscape(const std::string& text) { return NonAsciiAsReferences(HtmlEscape(text)); }

// Each segment between slashes is percent-encoded on its own, the slashes stay, and ".." is left
// as is so links can climb out of the gallery folder.
std::string GalleryUrl(const std::string& relativePath) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relativePath.find('/', start);
        const std::string segment = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        out += segment == ".." ? segment : PercentEncodeSegment(segment);
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::string ShortComment(const std::string& comment) {
    // A comment over 100 characters is cut at the first blank at or after index 99 and gets "...";
    // with a blank at 104 the first 104 characters are kept. Without such a blank the whole
    // comment is kept, followed by "...".
    if (comment.size() <= 100) return comment;
    const std::size_t blank = comment.find(' ', 99);
    return (blank == std::string::npos ? comment : comment.substr(0, blank)) + "...";
}

void GifSize(const std::string& file, std::string& width, std::string& height) {
    // Both sizes stay "0" when the file cannot be read or does not start with "GIF".
    width = height = "0";
    std::ifstream in(file, std::ios::binary);
    unsigned char h[10] = {};
    if (!in.read(reinterpret_cast<char*>(h), 10)) return;
    if (h[0] != 'G' || h[1] != 'I' || h[2] != 'F') return;
    // Bytes 6..9 of the GIF header hold width and height, low byte first: bytes 0x20, 0x01 give
    // 288.
    width = std::to_string(h[6] | (h[7] << 8));
    height = std::to_string(h[8] | (h[9] << 8));
}

std::vector<TGalleryTile> DecomposeTiles(int width, int height, int n) {
    // An n by n grid in row order with 1-based Column and Row; the last column and row take the
    // remainder. Width 1000 with n 3 gives w0 333 and widths 333, 333, 334. Nothing is answered
    // when n is below 1 or the picture is narrower or lower than n pixels.
    std::vector<TGalleryTile> tiles;
    if (n < 1 || width < n || height < n) return tiles;
    const int w0 = width / n, h0 = height / n;
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) {
            TGalleryTile t{c, r, (c - 1) * w0, (r - 1) * h0, c == n ? width - (n - 1) * w0 : w0,
                           r == n ? height - (n - 1) * h0 : h0};
            tiles.push_back(t);
        }
    return tiles;
}

bool IsOurPage(const std::string& file) {
    // A page counts as ours only when the marker is a whole line among the first 12, with a
    // trailing CR ignored. SavePage and DeleteOldPages rely on this to leave foreign files alone.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    for (int i = 0; i < 12 && std::getline(in, line); ++i) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kGalleryMarker) return true;
    }
    return false;
}

// ---- Recording ----------------------------------------------------------------------------------

void TGallery::AddCellFile(const std::string& fileName) { currentFile_ = fileName; }

void TGallery::AddCellArea(int x, int y, int width, int height) {
    // Areas before the first AddCellFile of a sheet have no picture to link and are dropped.
    if (currentFile_.empty()) return;
    x = std::max(0, x);
    y = std::max(0, y);
    // Coordinates are divided by the sheet's antialias divisor after rowOffset_ is added. With
    // scale 2, x 10 and width 31 give X1 5 and X2 20 (41 / 2).
    const int s = std::max(1, scale_);
    // File starts as the source path; MakeCopies later replaces it with the copy's path, while Key
    // keeps the source for comments and copy names.
    TCellArea a{currentFile_, currentFile_, x / s, (y + rowOffset_) / s, (x + width) / s,
                (y + height + rowOffset_) / s};
    const std::string key = a.Key + "|" + std::to_string(a.X1) + "|" + std::to_string(a.Y1) + "|" +
                            std::to_string(a.X2) + "|" + std::to_string(a.Y2);
    // The same picture at the same rectangle is recorded once; lines_ holds the key of each area
    // kept.
    if (lines_.insert(key).second) areas_.push_back(std::move(a));
}

void TGallery::StartSheet(int scaleDivisor, bool firstSheet) {
    // Clears the previous sheet's recording.
    areas_.clear();
    lines_.clear();
    currentFile_.clear();
    rowOffset_ = 0;
    scale_ = std::max(1, scaleDivisor);
    // Only the first sheet restarts numbering and the lost-file lists; later sheets keep them so
    // image numbers and notes run through the whole gallery.
    if (firstSheet) {
        imageOffset_ = 0;
        firstIndexPage_.clear();
        notWritten_.clear();
        kept_.clear();
    }
}

// The antialias factor is the divisor that maps render coordinates back to the saved mosaic; sheet
// number 0 is the first sheet.
void TGallery::SheetStart(const TMosaic& m) { StartSheet(m.Antialias, m.ImageNumber == 0); }

void TGallery::SheetEnd(TMosaic& m) {
    TGallerySheet sheet;
    sheet.Number = m.ImageNumber;
    // Count is at least 1, so a single-sheet gallery has no page numbering.
    sheet.Count = std::max(1, m.ImageCountTotal);
    sheet.TotalFiles = int(m.CellImageFiles.size());
    sheet.MosaicFile = m.TargetImageFileName;
    sheet.Background = m.BackgoundColor;
    // A background file is linked only for background type 3.
    sheet.BackgroundFile = m.BackGroundType == 3 ? m.BackgroundFileName : std::string();
    // Web pictures load faster a little compressed: quality 100 becomes 90, as a render from
    // the window does for its gallery.
    sheet.JpegQuality = m.Context().ImageIo.JpegQuality >= 100 ? 90 : m.Context().ImageIo.JpegQuality;
    // Threads is passed on to ResolveThreads when the copies are made.
    sheet.Threads = m.Context().Options.Threads;
    // The engine's progress handler stands for the window's.
    auto previous = Progress;
    if (!Progress && m.FOnProgress)
        Progress = [&m](int p) {
            bool stop = false;
            m.FOnProgress(m, p, stop);
            // A stop chosen in the handler or one already requested on the engine both stop the
            // gallery.
            return stop || m.StopRequested();
        };
    WriteThumbIndex(sheet);
    Progress = previous;
    // The areas were written; imageOffset_ was advanced by WriteThumbIndex and is kept for the
    // next sheet.
    areas_.clear();
    lines_.clear();
    rowOffset_ = 0;
}

// ---- Writing ----------------------------------------------------------------------------------

struct TGallery::TWriter {
    // One writer per WriteThumbIndex call; it holds references to the gallery, its settings and
    // the sheet, so it must not outlive that call.
    TWriter(TGallery& gallery, const TGallerySheet& sh) : g(gallery), s(gallery.Settings), sheet(sh) {}
    TGallery& g;
    const TGallerySettings& s;
    const TGallerySheet& sheet;
    std::string dest, cellDir;
    int progress = 0;
    bool stop = false;
    std::string mosaicCopy; // file name of the mosaic copy in dest
    int mosaicWidth = 0, mosaicHeight = 0;
    std::string indexName;
    int total = 1; // images of the gallery (image page numbering)
    mutable std::mutex noteMutex; // copies are made side by side

    // Keeps what a write lost for the gallery's caller.
    void Note(TGalleryWrite what, const std::string& file) const {
        // Only lost files are kept: Failed goes to notWritten_ and Kept to kept_, each under the
        // mutex because copies report from several threads.
        if (what != TGalleryWrite::Failed && what != TGalleryWrite::Kept) return;
        std::lock_guard lock(noteMutex);
        (what == TGalleryWrite::Failed ? g.notWritten_ : g.kept_).push_back(file);
    }
    void Made(bool ok, const std::string& file) const { Note(ok ? TGalleryWrite::Written : TGalleryWrite::Failed, file); }

    bool Report(int p) {
        // Progress only moves up and stops at 100; the handler is called only for a higher value.
        // Its exceptions are logged, not passed on, and once it asks to stop, stop stays set.
        p = std::min(100, p);
        if (p > progress) {
            progress = p;
            try {
                if (g.Progress && g.Progress(p)) stop = true;
            } catch (const std::exception& e) {
                LogError("Thumb_ProgressUpgrader", e.what());
            }
        }
        return stop;
    }
    bool Upgrade(double i, double base, double step) {
        // Maps item i of a phase onto base + i / step. For 160 copies, step is 2, so item 40
        // reports 22. A step of 0, as from an empty list, is taken as 1.
        if (step <= 0) step = 1;
        return Report(int(base + i / step));
    }

    // A file's path as the pages link it: relative to the gallery folder, percent-encoded.
    std::string Link(const std::string& file) const {
        // When no relative path exists, such as another drive, lexically_relative is empty and the
        // bare file name is linked.
        fs::path rel = fs::path(file).lexically_relative(fs::path(dest));
        if (rel.empty()) rel = fs::path(FileNameOf(file));
        return GalleryUrl(rel.generic_string());
    }

    std::string Comment(const std::string& key) const {
        // Comments are keyed by the source picture's path and trimmed; a picture without one
        // answers empty.
        auto it = s.Comments.find(key);
        if (it == s.Comments.end()) return {};
        return Trim(it->second);
    }

    std::string FontSizeAttribute() const {
        const auto& sizes = GalleryFontSizes();
        if (s.FontSize == "none" || std::find(sizes.begin(), sizes.end(), s.FontSize) == sizes.end()) return {};
        return " size=\"" + s.FontSize + "\"";
    }

    std::string BodyTag() const {
        // Link colours all take the text colour; the background picture is named only when its
        // file exists, and Run copies it into the gallery folder.
        const std::string b = Colour(sheet.Background);
        const std::string t = GalleryTextColour(s.FontColor, sheet.Background);
        std::string tag = "<body bgcolor=\"" + b + "\" text=\"" + t + "\" link=\"" + t + "\" alink=\"" + t +
                          "\" vlink=\"" + t + "\"";
        if (!sheet.BackgroundFile.empty() && FileExists(sheet.BackgroundFile))
            tag += " background=\"" + GalleryEscape(GalleryUrl(FileNameOf(sheet.BackgroundFile))) + "\"";
        return tag + " >";
    }

    void Head(std::vector<std::string>& p, const std::string& title) const {
        p.push_back("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
        p.push_back("<html>");
        p.push_back("<head>");
        // The marker sits at the fourth line of every page, well inside the 12 lines IsOurPage
        // reads.
        p.push_back(kGalleryMarker);
        p.push_back("<title>" + GalleryEscape(title) + "</title>");
        p.push_back("<!-- Created " + LocalTimeText("%x %X") + " -->");
        p.push_back("<!-- Made by the Tessarion mosaic program -->");
        p.push_back("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + GalleryEscape(s.Charset) + "\">");
        p.push_back("</head>");
        p.push_back(BodyTag());
        p.push_back("");
        p.push_back("<center>");
    }

    void Heading(std::vector<std::string>& p, const std::string& numbering) const {
        const std::string text = s.Title + numbering;
        // With no title and no numbering the heading is left out entirely.
        if (text.empty()) return;
        p.push_back("<p><b><font face=\"Verdana, Arial, Helvetica, sans-serif\"" + FontSizeAttribute() + ">" +
                    GalleryEscape(text) + "</font></b></p>");
    }

    void Footer(std::vector<std::string>& p) const {
        // The user's footer replaces the default only when it holds more than blanks; it is
        // inserted as HTML, with only non-ASCII characters turned into references.
        if (s.OwnFooter && !TrimView(s.FooterText).empty()) {
            p.push_back("<font face=\"Verdana, Arial, Helvetica, sans-serif\"><font size=\"-2\">");
            p.push_back(NonAsciiAsReferences(s.FooterText)); // the user's own HTML, as the feature promises
            p.push_back("</font></font>");
            return;
        }
        const std::string rule = GalleryTextColour(s.FontColor, sheet.Background);
        p.push_back("<hr width=\"500\" style=\"color: " + rule + "; background-color: " + rule + "; border-color: " +
                    rule + "\">");
        p.push_back("<font face=\"Verdana, Arial, Helvetica, sans-serif\"><font size=\"-2\"><b>");
        p.push_back("This thumbnail was created with ");
        p.push_back("Tessarion</b></font></font>");
    }

    // Button sizes, read once per sheet.
    mutable std::map<std::string, std::pair<std::string, std::string>> gifSizes;
    // Sizes come from the copies in the gallery folder, so buttons must be copied before pages are
    // built; each button is read once per writer.
    void ButtonSize(const std::string& file, std::string& w, std::string& h) const {
        auto it = gifSizes.find(file);
        if (it == gifSizes.end()) {
            GifSize(dest + file, w, h);
            gifSizes[file] = {w, h};
            return;
        }
        w = it->second.first;
        h = it->second.second;
    }

    std::string ImageButton(const std::string& href, const std::string& alt, const char* file,
                            const std::string& extra = {}) const {
        std::string w, h;
        ButtonSize(file, w, h);
        return "<a href=\"" + GalleryEscape(href) + "\"" + extra + "><img height=\"" + h + "\" alt=\"[" + alt +
               "]\" src=\"" + file + "\" width=\"" + w + "\" border=\"0\"></a>";
    }
    std::string Gap() const {
        std::string w, h;
        ButtonSize("_blank.gif", w, h);
        return "<img src=\"_blank.gif\" border=\"0\" alt=\"\" height=\"" + h + "\" width=\"" + w + "\">";
    }

    // Image numbers run from 1 across all sheets, giving image_n.html and the info page
    // image_n_i.html.
    std::string InfoPage(int n) const { return "image_" + std::to_string(n) + "_i.html"; }
    std::string ImagePage(int n) const { return "image_" + std::to_string(n) + ".html"; }

    void ImageNavBar(std::vector<std::string>& p, int n) const {
        // The info link appears only when info pages are on and the info page for n was really
        // written.
        const bool info = s.ExifMode > 0 && FileExists(dest + InfoPage(n));
        // Text mode shows every link or a blank in its place and returns early; picture mode
        // honours the Show settings and fills missing links with gaps only when UseGapImages is
        // set.
        if (s.TextButtons) {
            p.push_back("<font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"1\"><b>");
            p.push_back("<a href=\"" + GalleryEscape(indexName) + "\" >INDEX</a> ");
            if (n > 1) {
                p.push_back("<a href=\"image_1.html\" > |&lt;&lt; </a>");
                p.push_back("<a href=\"" + ImagePage(n - 1) + "\" > &lt;&lt;&lt; </a>");
            } else {
                p.push_back("&nbsp;&nbsp;&nbsp;");
                p.push_back("&nbsp;&nbsp;&nbsp;");
            }
            if (n < total) {
                p.push_back("<a href=\"" + ImagePage(n + 1) + "\" > &gt;&gt;&gt; </a>");
                p.push_back("<a href=\"" + ImagePage(total) + "\" > &gt;&gt;| </a>");
            } else {
                p.push_back("&nbsp;&nbsp;&nbsp;");
                p.push_back("&nbsp;&nbsp;&nbsp;");
            }
            if (info) {
                p.push_back("&nbsp;&nbsp;&nbsp;");
                p.push_back("<a href=\"" + InfoPage(n) + "\"  target=\"_blank\" > Image Info </a>");
            }
            p.push_back("</b></font>");
            p.push_back("<br>");
            return;
        }
        p.push_back(ImageButton(indexName, "INDEX", "_up.gif"));
        if (s.UseGapImages) p.push_back(Gap());
        if (n > 1) {
            if (s.ShowFirst) p.push_back(ImageButton("image_1.html", "First", "_first.gif"));
            if (s.ShowPrev) p.push_back(ImageButton(ImagePage(n - 1), "Prev", "_prev.gif"));
        } else if (s.UseGapImages) {
            if (s.ShowFirst) p.push_back(Gap());
            if (s.ShowPrev) p.push_back(Gap());
        }
        if (n < total) {
            if (s.ShowNext) p.push_back(ImageButton(ImagePage(n + 1), "Next", "_next.gif"));
            if (s.ShowLast) p.push_back(ImageButton(ImagePage(total), "Last", "_last.gif"));
        } else if (s.UseGapImages) {
            if (s.ShowNext) p.push_back(Gap());
            if (s.ShowLast) p.push_back(Gap());
        }
        if (info) {
            p.push_back(Gap());
            p.push_back(Gap());
            p.push_back(ImageButton(InfoPage(n), "Info", "_exif.gif", " target=\"_blank\""));
        }
    }

    void IndexNavBar(std::vector<std::string>& p) const {
        // k is the 0-based sheet and K the sheet count. For "index.html" with k 1 of 3, Prev links
        // "index.html" and Next and Last link "index_3.html".
        const int k = sheet.Number, K = std::max(1, sheet.Count);
        const std::string first = IndexPageName(s.IndexFileName, 0);
        const bool home = HomeLinkAllowed(s.HomeLink);
        // HOME leads to the user's link when it is allowed, otherwise to the first index page.
        std::string homeHref = home ? s.HomeLink : first;
        std::string target;
        if (home && !s.HomeTarget.empty()) target = " target=\"" + GalleryEscape(s.HomeTarget) + "\"";
        if (s.TextButtons) {
            p.push_back("<font face=\"Verdana, Arial, Helvetica, sans-serif\" size=\"1\"><b>");
            p.push_back("<a href=\"" + GalleryEscape(homeHref) + "\"" + target + ">HOME</a>");
            p.push_back("&nbsp;&nbsp;&nbsp;");
            if (k > 0) {
                p.push_back("<a href=\"" + GalleryEscape(first) + "\"> |&lt;&lt; </a>");
                p.push_back("<a href=\"" + GalleryEscape(IndexPageName(s.IndexFileName, k - 1)) + "\" > &lt;&lt;&lt; </a>");
            } else {
                p.push_back("&nbsp;&nbsp;&nbsp;");
                p.push_back("&nbsp;&nbsp;&nbsp;");
            }
            if (k < K - 1) {
                p.push_back("<a href=\"" + GalleryEscape(IndexPageName(s.IndexFileName, k + 1)) + "\" > &gt;&gt;&gt; </a>");
                p.push_back("<a href=\"" + GalleryEscape(IndexPageName(s.IndexFileName, K - 1)) + "\" > &gt;&gt;| </a>");
            } else {
                p.push_back("&nbsp;&nbsp;&nbsp;");
                p.push_back("&nbsp;&nbsp;&nbsp;");
            }
            p.push_back("</b></font>");
            p.push_back("<br>");
            return;
        }
        if (s.ShowHome) p.push_back(ImageButton(homeHref, "Home", "_home.gif", target));
        if (s.UseGapImages) p.push_back(Gap());
        if (k > 0) {
            if (s.ShowFirst) p.push_back(ImageButton(first, "First", "_first.gif"));
            // Prev and Next are always shown in picture mode; only First, Last and Home follow
            // their Show settings.
            p.push_back(ImageButton(IndexPageName(s.IndexFileName, k - 1), "Prev", "_prev.gif"));
        } else if (s.UseGapImages) {
            if (s.ShowFirst) p.push_back(Gap());
            p.push_back(Gap());
        }
        if (k < K - 1) {
            p.push_back(ImageButton(IndexPageName(s.IndexFileName, k + 1), "Next", "_next.gif"));
            if (s.ShowLast) p.push_back(ImageButton(IndexPageName(s.IndexFileName, K - 1), "Last", "_last.gif"));
        } else if (s.UseGapImages) {
            p.push_back(Gap());
            if (s.ShowLast) p.push_back(Gap());
        }
    }

    void CommentBlock(std::vector<std::string>& p, const std::string& comment) const {
        // The comment is escaped and shown in a centred 400-pixel table.
        p.push_back("<div align=\"center\">");
        p.push_back("<table width=\"400\" border=\"0\" summary=\"\">");
        p.push_back("<tr>");
        p.push_back("<td>");
        p.push_back("<div align=\"center\">");
        p.push_back("<font face=\"Verdana, Arial, Helvetica, sans-serif\"><font size=\"-2\"><b>");
        p.push_back(GalleryEscape(comment));
        p.push_back("</b></font></font>");
        p.push_back("</div>");
        p.push_back("</td>");
        p.push_back("</tr>");
        p.push_back("</table>");
        p.push_back("</div>");
    }

    void WriteImagePage(std::size_t i) const {
        const TCellArea& a = g.areas_[i];
        // Image numbers continue after the areas of earlier sheets.
        const int n = int(i) + g.imageOffset_ + 1;
        const std::string numbering =
            total > 1 && s.AddImageNumbers ? " (" + std::to_string(n) + "/" + std::to_string(total) + ")" : "";
        const std::string count = std::to_string(n) + "/" + std::to_string(total);
        std::vector<std::string> p;
        Head(p, s.Title.empty() ? "image " + count + " - Tessarion Thumbnail"
                                : s.Title + " image " + count + " - Tessarion Thumbnail");
        Heading(p, numbering);
        // Bar position 0 puts the bar above the picture, 1 below, 3 both; comment position 1 is
        // above and 2 below.
        if (s.BarPosition == 0 || s.BarPosition == 3) {
            ImageNavBar(p, n);
            p.push_back("<br>");
        }
        const std::string comment = Comment(a.Key);
        if (s.CommentPosition == 1 && !comment.empty()) {
            CommentBlock(p, comment);
            p.push_back("<br>");
        }
        p.push_back("<!-- BEGIN OF THUMBNAIL IMAGE-->");
        if (s.ResizeImages) {
            p.push_back("<table width=\"" + std::to_string(s.ThumbWidth) + "\" border=\"0\" summary=\"\" style=\"height: " +
                        std::to_string(s.ThumbHeight) + "px\">");
            p.push_back("<tr>");
            p.push_back("<td valign=\"top\">");
            p.push_back("<center>");
        }
        // A picture without a comment gets ":o)" as its alt text.
        p.push_back("<img src=\"" + GalleryEscape(Link(a.File)) + "\" border=\"0\" alt=\"" +
                    GalleryEscape(comment.empty() ? ":o)" : comment) + "\" > ");
        if (s.ResizeImages) {
            p.push_back("</center>");
            p.push_back("</td>");
            p.push_back("</tr>");
            p.push_back("</table>");
        }
        if (s.BarPosition == 1 || s.BarPosition == 3) {
            p.push_back("<br>");
            ImageNavBar(p, n);
        }
        p.push_back("<!-- END OF THUMBNAIL IMAGE-->");
        if (s.CommentPosition == 2 && !comment.empty()) {
            p.push_back("<br>");
            CommentBlock(p, comment);
        }
        p.push_back("<br>");
        Footer(p);
        p.push_back("</center>");
        p.push_back("</body>");
        p.push_back("</html>");
        Note(SavePage(dest + ImagePage(n), p), dest + ImagePage(n));
    }

    std::string AreaLine(std::size_t i, int x1, int y1, int x2, int y2) const {
        // With image pages on, an area opens the image page, in a new window for bar position 2;
        // without them it opens the picture copy itself in a new window.
        const TCellArea& a = g.areas_[i];
        const int n = int(i) + g.imageOffset_ + 1;
        // Comments on the index are shortened by ShortComment; otherwise the alt text is "click to
        // enlarge".
        std::string comment = s.CommentsOnIndex ? ShortComment(Comment(a.Key)) : std::string();
        const std::string alt = GalleryEscape(comment.empty() ? "click to enlarge" : comment);
        const std::string coords = std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                                   std::to_string(y2);
        if (s.GenerateImagePages)
            return "  <area shape=\"rect\" coords=\"" + coords + "\" href=\"" + ImagePage(n) + "\"" +
                   (s.BarPosition == 2 ? " target=\"_blank\"" : "") + " alt=\"" + alt + "\" title=\"mosaic\">";
        return "  <area shape=\"rect\" coords=\"" + coords + "\" href=\"" + GalleryEscape(Link(a.File)) +
               "\" target=\"_blank\" alt=\"" + alt + "\" title=\"mosaic\">";
    }

    // The rectangle of area i inside the mosaic picture.
    void Clipped(std::size_t i, int& x1, int& y1, int& x2, int& y2) const {
        // Rows are ordered before clamping, so an area recorded upside down still gives y1 <= y2;
        // all values are kept within the picture.
        const TCellArea& a = g.areas_[i];
        x1 = std::clamp(a.X1, 0, mosaicWidth);
        x2 = std::clamp(a.X2, 0, mosaicWidth);
        y1 = std::clamp(std::min(a.Y1, a.Y2), 0, mosaicHeight);
        y2 = std::clamp(std::max(a.Y1, a.Y2), 0, mosaicHeight);
    }

    // The copy of the mosaic picture the index page shows; the picture itself when decomposed.
    bool CopyMosaic(TFastDIB& whole) {
        // The mosaic must exist; otherwise Run stops with an error.
        const std::string& file = sheet.MosaicFile;
        if (file.empty() || !FileExists(file)) {
            LogError("WriteThumbIndex", "the mosaic picture " + file + " does not exist");
            return false;
        }
        const std::string ext = Upper(ExtensionOf(file));
        const bool jpeg = ext == ".JPG" || ext == ".JPEG";
        // A JPEG that is not decomposed is only probed for its size; any other picture is decoded,
        // as decomposing and re-saving need its pixels.
        if (s.Decompose || !jpeg) {
            if (!TryReadImage(file, whole) || whole.Empty()) return false;
            mosaicWidth = whole.Width();
            mosaicHeight = whole.Height();
        } else {
            const TProbedSize size = ProbeImageSize(file, ImageFormatOfName(file));
            mosaicWidth = size.Width;
            mosaicHeight = size.Height;
        }
        if (s.Decompose) return true;
        // JPEGs and pictures over 29,999,999 bytes are copied as they are; smaller ones of other
        // formats are saved as stem.jpg at the sheet's JPEG quality, unless that copy is the
        // mosaic file itself.
        if (jpeg || FileSizeOf(file) > 29'999'999) {
            mosaicCopy = FileNameOf(file);
            Made(CopyFileOver(file, dest + mosaicCopy), dest + mosaicCopy);
        } else {
            mosaicCopy = StemOf(file) + ".jpg";
            if (!SamePath(file, dest + mosaicCopy))
                Made(SaveJpeg(whole, sheet.JpegQuality, dest + mosaicCopy, nullptr, PageIo()), dest + mosaicCopy);
        }
        return true;
    }

    void MakeCopies() {
        // Each picture is copied once however many cells show it: first the copy of every
        // line, then the distinct copies made side by side (each writes only its own file).
        struct TJob {
            std::string Source, Copy;
            bool Plain;
        };
        std::vector<TJob> jobs;
        std::set<std::string> made;
        // Resizing, a watermark or borders change the pixels, so then every copy is a new JPEG.
        const bool converted = s.ResizeImages || s.Watermark.On || s.Borders.AddBorders;
        for (TCellArea& a : g.areas_) {
            const std::string ext = Upper(ExtensionOf(a.Key));
            // Unchanged JPEG, GIF and PNG pictures are copied byte for byte with their own
            // extension.
            const bool plain = !converted && (ext == ".JPG" || ext == ".GIF" || ext == ".PNG");
            a.File = cellDir + GalleryCopyName(a.Key, plain ? ExtensionOf(a.Key) : std::string(".jpg"));
            // made holds each copy path once, so a picture used by many cells is copied once while
            // every area still gets its File.
            if (made.insert(a.File).second) jobs.push_back({a.Key, a.File, plain});
        }
        TCopySettings c;
        c.ResizeImages = s.ResizeImages;
        c.BoxWidth = s.ThumbWidth;
        c.BoxHeight = s.ThumbHeight;
        c.Watermark = s.Watermark;
        c.Borders = s.Borders;
        c.Grayscale = s.Grayscale;
        c.JpegQuality = sheet.JpegQuality;
        // Copies report progress from 2 to 82: step is the job count over 80.
        const double step = double(jobs.size()) / 80;
        OrderedParallelFor<int>(
            int(jobs.size()), ResolveThreads(sheet.Threads), 64,
            [&](int j, int&) {
                const TJob& job = jobs[std::size_t(j)];
                Made(job.Plain ? CopyFileOver(job.Source, job.Copy) : ResizeThumbImage(job.Source, job.Copy, c),
                     job.Copy);
            },
            [&](int j, int&) { return !Upgrade(double(j), 2, step); });
        // Info pages link the copies, so they come after the copies and are skipped on a stop.
        if (stop || s.ExifMode <= 0) return;
        for (std::size_t i = 0; i < g.areas_.size(); ++i) {
            const int n = int(i) + g.imageOffset_ + 1;
            Note(WriteExifPage(g.areas_[i].Key, dest + InfoPage(n), Link(g.areas_[i].File), s.ExifMode == 1),
                 dest + InfoPage(n));
        }
    }

    void DeleteOldPages() {
        // Removes our image and info pages numbered 0..500 left by an earlier gallery in the
        // folder; foreign files with these names stay.
        for (int n = 0; n <= 500; ++n)
            for (const std::string& name : {ImagePage(n), InfoPage(n)}) {
                const std::string file = dest + name;
                if (IsOurPage(file)) std::remove(file.c_str());
            }
    }

    bool Run() {
        // The steps run in order: folders, mosaic copy, old pages and buttons, cell copies, then
        // the index page with the image pages.
        Report(1);
        dest = WithSlash(s.DestDir);
        if (s.DestDir.empty() || !MakeFolders(dest)) {
            g.error_ = "cannot make the gallery folder " + s.DestDir;
            LogError("WriteThumbIndex", g.error_);
            return false;
        }
        // Cell copies go to the gallery folder unless their own folder is set.
        cellDir = WithSlash(s.CellImageDir.empty() ? s.DestDir : s.CellImageDir);
        MakeFolders(cellDir);
        const auto& names = GalleryIndexNames();
        const std::string chosen =
            std::find(names.begin(), names.end(), s.IndexFileName) != names.end() ? s.IndexFileName : "thumb.html";
        indexName = IndexPageName(chosen, sheet.Number);
        // With several sheets the count is the number of cell files, but at least the images
        // numbered so far; one sheet counts its own areas. Three sheets over 200 files give 200.
        total = sheet.Count > 1 ? std::max(sheet.TotalFiles, int(g.areas_.size()) + g.imageOffset_)
                                : int(g.areas_.size());

        TFastDIB whole;
        if (!CopyMosaic(whole)) {
            g.error_ = "cannot read the mosaic picture " + sheet.MosaicFile;
            return false;
        }
        // Only the first sheet cleans old pages and copies buttons; doing it on a later sheet
        // would delete the pages earlier sheets wrote.
        if (g.imageOffset_ == 0) {
            DeleteOldPages();
            if (s.GenerateImagePages || sheet.Count > 1) {
                // The set index is clamped, so any ButtonSet value names one of Set1..Set4.
                const std::string set = ButtonRoot(s) + "Set" + std::to_string(std::clamp(s.ButtonSet, 0, 3) + 1) + "/";
                for (const char* f : kButtonFiles) Made(CopyFileOver(set + f, dest + f), dest + f);
            }
        }
        // The copies of the cell pictures the pages show. (They are always made: the pages
        // never link a picture outside the gallery folder.)
        MakeCopies();
        if (stop) return false;

        // Sheet number 1 of 3 gives " (2/3)"; a single sheet gets none.
        const std::string numbering = sheet.Count > 1 ? " (" + std::to_string(sheet.Number + 1) + "/" +
                                                            std::to_string(sheet.Count) + ")"
                                                      : std::string();
        std::vector<std::string> p;
        Head(p, s.Title.empty() ? "Tessarion Thumbnail" + numbering : s.Title + numbering + " - Tessarion Thumbnail");
        if (!sheet.BackgroundFile.empty() && FileExists(sheet.BackgroundFile))
            Made(CopyFileOver(sheet.BackgroundFile, dest + FileNameOf(sheet.BackgroundFile)),
                 dest + FileNameOf(sheet.BackgroundFile));
        Heading(p, s.AddPageNumbers ? numbering : std::string());
        // The top bar is shown only when there is somewhere to go: another sheet or an allowed
        // home link. The bottom bar needs several sheets.
        if ((sheet.Count > 1 || HomeLinkAllowed(s.HomeLink)) &&
            (s.BarPosition == 0 || s.BarPosition == 2 || s.BarPosition == 3)) {
            IndexNavBar(p);
            p.push_back("<br>");
        }
        p.push_back("<!-- BEGIN OF THUMBNAIL -->");
        // Copies ended at or near 82; the area loop's Upgrade values lie from 51 to 70, so they
        // report nothing new but still answer the stop flag.
        Report(81);
        const double step = double(g.areas_.size()) / 19;
        if (!s.Decompose) {
            p.push_back("<img src=\"" + GalleryEscape(GalleryUrl(mosaicCopy)) + "\" usemap=\"#Map\" border=\"0\" alt=\"" +
                        GalleryEscape(s.Title.empty() ? "mosaic" : s.Title) + "\" width=\"" +
                        std::to_string(mosaicWidth) + "\" height=\"" + std::to_string(mosaicHeight) + "\"> ");
            p.push_back("<map name=\"Map\" id=\"Map\"> ");
            for (std::size_t i = 0; i < g.areas_.size(); ++i) {
                if (Upgrade(double(i), 51, step)) return false;
                if (s.GenerateImagePages) WriteImagePage(i);
                int x1, y1, x2, y2;
                Clipped(i, x1, y1, x2, y2);
                p.push_back(AreaLine(i, x1, y1, x2, y2));
            }
            p.push_back("</map>");
        } else {
            if (!Decomposed(p, whole, step)) return false;
        }
        p.push_back("<!-- END OF THUMBNAIL -->");
        p.push_back("<br>");
        if (sheet.Count > 1 && (s.BarPosition == 1 || s.BarPosition == 3)) {
            IndexNavBar(p);
            p.push_back("<br>");
        }
        Footer(p);
        p.push_back("</center>");
        p.push_back("</body>");
        p.push_back("</html>");
        // The page of sheet 0 is remembered as the gallery's first index page.
        g.indexPage_ = dest + indexName;
        if (sheet.Number == 0) g.firstIndexPage_ = g.indexPage_;
        Note(SavePage(g.indexPage_, p), g.indexPage_);
        Report(100);
        return true;
    }

    bool Decomposed(std::vector<std::string>& p, const TFastDIB& whole, double step) {
        // The grid has 2 to 10 tiles a side whatever DecomposeCount holds.
        const int n = std::clamp(s.DecomposeCount, 2, 10);
        p.push_back("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" summary=\"\">");
        // A whole copy left from an earlier gallery is replaced by the tiles.
        const std::string wholeCopy = dest + StemOf(sheet.MosaicFile) + ".jpg";
        // The whole copy is kept when it is the mosaic file itself.
        if (!SamePath(wholeCopy, sheet.MosaicFile)) std::remove(wholeCopy.c_str());
        // An area crossing several tiles gets one image page, written the first time it is met.
        std::vector<bool> pageWritten(g.areas_.size(), false);
        std::string maps;
        const std::vector<TGalleryTile> tiles = DecomposeTiles(whole.Width(), whole.Height(), n);
        for (const TGalleryTile& t : tiles) {
            if (t.Column == 1) p.push_back("<tr>");
            // Row * n + column is unique per tile: with n 3, row 1 gives Map4..Map6 and row 2
            // Map7..Map9.
            const std::string mapName = "Map" + std::to_string(t.Row * n + t.Column);
            const std::string tileName = StemOf(sheet.MosaicFile) + "_p_" + std::to_string(t.Column) + "_" +
                                         std::to_string(t.Row) + ".jpg";
            TFastDIB tile(t.Width, t.Height, 24);
            whole.CopyRectTo(tile, 0, 0, t.Left, t.Top, t.Width, t.Height);
            Made(SaveJpeg(tile, sheet.JpegQuality, dest + tileName, nullptr, PageIo()), dest + tileName);
            std::string map;
            for (std::size_t i = 0; i < g.areas_.size(); ++i) {
                int x1, y1, x2, y2;
                Clipped(i, x1, y1, x2, y2);
                // Areas that only share an edge with the tile would be empty in it.
                if (!(x1 < t.Left + t.Width && y1 < t.Top + t.Height && x2 > t.Left && y2 > t.Top)) continue;
                if (Upgrade(double(i), 51, step)) return false;
                if (s.GenerateImagePages && !pageWritten[i]) {
                    WriteImagePage(i);
                    pageWritten[i] = true;
                }
                if (map.empty()) map = "<map name=\"" + mapName + "\" id=\"" + mapName + "\"> \r\n";
                // The area is moved into the tile's own coordinates and cut to its edges.
                map += AreaLine(i, std::max(x1 - t.Left, 0), std::max(y1 - t.Top, 0), std::min(x2 - t.Left, t.Width),
                                std::min(y2 - t.Top, t.Height)) +
                       "\r\n";
            }
            if (!map.empty()) maps += map + "</map>\r\n";
            p.push_back("<td><img src=\"" + GalleryEscape(GalleryUrl(tileName)) + "\"" +
                        (map.empty() ? std::string() : " usemap=\"#" + mapName + "\"") + " border=\"0\" alt=\"\" width=\"" +
                        std::to_string(t.Width) + "\" height=\"" + std::to_string(t.Height) + "\"></td>");
            if (t.Column == n) p.push_back("</tr>");
        }
        p.push_back("</table>");
        // The maps as one block (their own lines end it).
        if (!maps.empty()) {
            // Drops the last CR LF, as SavePage ends the block with its own.
            maps.resize(maps.size() - 2);
            p.push_back(maps);
        }
        return true;
    }
};

bool TGallery::WriteThumbIndex(const TGallerySheet& sheet) {
    error_.clear();
    TWriter w(*this, sheet);
    const bool ok = w.Run();
    // Numbering advances only after a written sheet, so the next sheet's images follow these.
    if (ok) imageOffset_ += int(areas_.size());
    return ok;
}

} // namespace tess
