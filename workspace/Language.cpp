/*
 * Loads, checks, applies and writes INI-style ".lng" translation files for the program's windows
 * and messages. TLanguageFile parses a file into sections of case-insensitive keys, enforces size
 * and line limits, and writes the sections back with CR LF. TLanguage builds on it: it refuses
 * keys that are not display texts and messages whose format conversions differ, then pushes
 * translations into every form through the getter and setter pairs from DisplayTextsOf,
 * remembering each text's English and its last shown value. Install routes Translate into message
 * boxes and ApplyTo into each form's showing; Write regenerates a file from the English texts and
 * every message seen. The functions at the end pick the start language from settings or the
 * environment and fill the language menu.
 */
#include "workspace/Language.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/Translate.h"
#include "ui/Grid.h"
#include "workspace/ProjectKeys.h"
#include "workspace/Settings.h"
#include "base/Text.h"
#include "base/ReadFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tess {

namespace {

// Section names in a .lng file: windows' display texts go under the first, message box texts under
// the second. Both are found through FindSection, so their case in the file does not matter.
constexpr const char* kTranslations = "Translations";
constexpr const char* kMessages = "Messages";

// English message texts that Write always puts in the Messages section, each as both key and
// value, together with any message Translate has met. They are encoded before writing, so CR LF
// becomes the separator and '=' becomes '@'. A text listed twice ends up as one entry.
const std::vector<std::string> kMessageList = {
    "Select source image or check random source image",
    "Please set max cell image repetition parameter",
    "Please add cell images",
    "Please insert target mosaic image name",
    "Try to fix aspect ratio of target Mosaic Image?\r\n\r\n If you click Yes, mosaic aspect ratio will be fixed\r\n to source image aspect ratio.\r\n If you render tile mosaic, click No to avoid change mosaic dimensions.",
    "Do you really want to create HTML thumbnail?",
    "Minimal size for display cell ID is 20 pixels, do you want really display cell ID?",
    "Pattern directory no found !",
    "Image File is too large, continue showing mosaic?",
    "Enter your cell size to Cell Width and Cell Height edit boxes",
    "No images in list",
    "You must render mosaic first",
    "Price calculation is reserved for mosaics with less than 10000 tile types. You have used %d tile types and price calculation is disabled.",
    "Cell usage is not calculated, do you want to render again with enabled cell calculation?",
    "Cell image list is empty !",
    "Select source image",
    "Patterns must be monochrome !",
    "Patterns image is to large !",
    "Mosaic pattern definition",
    "Calculate Pattern LIST: Error Data Count",
    "Do you want to set calculated tiles count?",
    "Please set tile size",
    "Please clear mosaic size or tiles count",
    "Please set mosaic size or tiles count",
    "Please set tiles count",
    "Please set mosaic size",
    "Please select output file name",
    "Please enter correct size",
    " frames",
    "Please select mosaic or template definition",
    "Please select other mosaic or template definition, there are not defined cell images",
    "files",
    "Please select source images",
    "Please select destination directory",
    "Please select destination AVI file",
    "Please decrease size of mosaic, you can't render mosaic sequence greater than 3900x2500 pixels",
    "Please correct value",
    "View",
    "Image size",
    "View Mosaic result 100 %,  Use +/- for Zoom, arrows to move",
    "Select a directory",
    "Tile Name",
    "Used count",
    "Round count",
    "Price",
    "File Name",
    "Calculation file not found !",
    "No price optimalization available",
    "No tiles to remove, you can remove tiles manually. Use selected tiles button.",
    "Calculation file not found. Please render againg.",
    "Tessarion Calculation",
    "Total tiles count",
    "Total tile types",
    "Print",
    "Stop",
    "Tessarion, Image",
    "update",
    "Mosaic generating in progress",
    "RANDOM SOURCE IMAGE",
    "Not used",
    "Width",
    "3D effect",
    "pixels",
    "on",
    "off",
    "Drive is no ready",
    "Please select logo or texture.",
    "Do you want to prepare all template preview pictures? It takes few seconds.",
    "Mosaic generating - Stop",
    "Mosaic generating - Finished",
    "Close",
    "Picture matrix for %s images",
    "Mosaic render start",
    "Your mosaic is greater than 2GB, do you want to continue render ?\r\nResult file may be corrupted or unreadable.",
    "Please correct parameters, result file is too big.",
    "Number of cell images is limited. Some parts of mosaic may be blank.\r\nDo you want to continue?",
    "Use tile",
    "Priority in %",
    "Priority graph",
    "Material editor is available only for sets up 5000 items (cell images).",
    "You must select cell images",
    "Please select palette image file (small image includes palette colors)",
    // Texts of this program's own message boxes, dialogs and tables.
    "A mosaic is being rendered. Stop the render and quit?",
    "The render failed.",
    "Cannot read the image list ",
    "Cannot write ",
    "Error reading text from ",
    "Error saving text to ",
    "Enter any paper size",
    "The process priority could not be changed (higher priority needs more rights).",
    " Can't shudown computer.",
    "Cell image list is empty !",
    "Mosaics",
    "Mosaic templates",
    "Mosaic definitions and templates",
    "Mosaic definition",
    "All Files ",
    "JPEG Image File ",
    "Bitmaps (*.bmp)",
    "IMAGE LIST",
    "Use tile  ",
    "Priority in %  ",
    "Priority graph  ",
    "File Name  ",
    "Used count  ",
    "Round count  ",
    "Price  ",
    " inch",
    "Tile price list",
    "Source picture:",
    "Tile folder:",
    "Page",
    "of",
    "Frame",
    "Tile",
    "Name",
    "Used",
    "Rounded",
    "Price (USD)",
    "&Yes",
    "&No",
    "OK",
};

// Keys of texts that hold the program's or the user's values (edits, computed captions, value
// lists). SetLanguageFile refuses them from a file, ApplyTo never touches them and Write deletes
// them from the file it saves. The constructor copies this list into HiddenStrings, and every
// comparison with it ignores case.
const std::vector<std::string> kHiddenStrings = {
    "fmCalculator.cbMeasure1.Items",
    "fmCalculator.cbMeasure2.Items",
    "fmCalculator.cbMeasure3.Items",
    "fmCalculator.cbMeasure4.Items",
    "fmCalculator.cbGap.Items",
    "fmLink.cbLink.Items",
    "fmWizardThumb.ListThumbTempates.Items",
    "fmWizardThumb.mFileImages.Items",
    "fmWizardThumb.eThumbDir.Text",
    "fmWizardThumb.cbThumbFileName.Text",
    "fmWizardThumb.eThumbTitle.Text",
    "fmWizardThumb.cbCodePage.Items",
    // Computed from the number of pictures when the wizard leaves its pictures page.
    "fmWizardThumb.rgMatrix.Items",
    "fmWizardStart.eSource.Text",
    "fmWizardStart.eTitle.Text",
    "fmWizardStart.eThumbDir.Text",
    "fmWizardStart.mFileImages.Items",
    "fmWizardStart.Memo.Lines",
    "fmWizard.eSource.Text",
    "fmWizard.eTarget.Text",
    "fmWizard.mFileImages.Items",
    "fmWizard.listPatterns.Items",
    "fmWizard.cbSizes.Items",
    "fmWizard.cbResolutions.Items",
    "fmWizard.cbImgSizes.Items",
    "fmMainMosaic.eSource.Text",
    "fmMainMosaic.eSource.Items",
    "fmMainMosaic.mFileImages.Items",
    "fmMainMosaic.cbCellList.Items",
    "fmMainMosaic.cbSizes.Items",
    "fmMainMosaic.cbResolutions.Items",
    "fmMainMosaic.cbImgSizes.Items",
    "fmMainMosaic.eCW.Text",
    "fmMainMosaic.eCH.Text",
    "fmMainMosaic.eCX.Text",
    "fmMainMosaic.eCY.Text",
    "fmMainMosaic.listPatterns.Items",
    "fmMainMosaic.eThumbDir.Text",
    "fmMainMosaic.eThumbTitle.Text",
    "fmMainMosaic.cbThumbFileName.Items",
    "fmMainMosaic.cbThumbFileName.Text",
    "fmMainMosaic.cbCodePage.Items",
    "fmMainMosaic.eThumbIMGDir.Text",
    "fmAscii.eAsciiArt.Text",
    "fmAvi.cbScreenSize.Items",
    "fmAvi.cbFPS.Items",
    "fmCalculator.eWidth.Text",
    "fmCalculator.eHeight.Text",
    "fmCalculator.cbTile.Text",
    "fmCalculator.cbTile.Items",
    "fmCalculator.cbGap.Text",
    "fmCalculator.eRow.Text",
    "fmCalculator.eCol.Text",
    "fmCalculator.eTotal",
    "fmComment.mFileImages.Items",
    "fmComment.eComment.Text",
    "fmFooter.mFooter.Lines",
    "FormImageList.mFileImages.Items",
    "fmHTMLAscii.eText.Lines",
    "fmHTMLAscii.eSize.Text",
    "fmHTMLAscii.eBW.Text",
    "fmHTMLAscii.eFile.Text",
    "fmLink.cbLink.Text",
    "fmLink.cbLink.Items",
    "fmLink.eLink.Text",
    "fmMovie.eDef.Text",
    "fmMovie.mFileImages.Items",
    "fmMovie.eRepe.Text",
    "fmMovie.eDir.Text",
    "fmMovie.eAvi.Text",
    "fmOptions.eRandomSeed.Text",
    "fmPrice.ePriceOne.Text",
    "fmPrice.eMinimal.Text",
    "fmPrice.ePrice100.Text",
    "fmPrint.eSource.Text",
    "fmSelectDir.drCombo.Items",
    "fmTest.eFile.Text",
    "fmTest.ecw.Text",
    "fmTest.ech.Text",
    "fmTest.ecx.Text",
    "fmTest.ecy.Text",
    "fmTest.eBorder.Text",
    "fmText.Memo.Lines",
    "fmDefMosaic.eRepeat0.Text",
    "fmDefMosaic.eRepeat1.Text",
    "fmDefMosaic.eRepeat2.Text",
    "fmDefMosaic.eRepeat3.Text",
    "fmDefMosaic.eName.Text",
    "fmDefMosaic.eOffsetX",
    "fmDefMosaic.eOffsetY",
    "fmDefMosaic.eOffsetXE",
    "fmDefMosaic.eOffsetYE",
    "fmDefMosaic.ePatWidth",
    "fmDefMosaic.ePatHeight",
    "fmMainMosaic.lImgPixSize.Caption",
    "fmMainMosaic.lRatio.Caption",
    "fmMainMosaic.lWidth.Caption",
    "fmMainMosaic.lHeight.Caption",
    "fmMainMosaic.lFileSize.Caption",
    "fmMainMosaic.lCells.Caption",
    "fmMainMosaic.lRatioSource.Caption",
    "fmMainMosaic.eTarget.Text",
    "fmMainMosaic.cbSizes.Text",
    "fmMainMosaic.cbResolutions.Text",
    "fmMainMosaic.cbImgSizes.Text",
    "fmMainMosaic.lPatternName.Caption",
    "fmMainMosaic.lColorDetail.Caption",
    "fmMainMosaic.lCompareMemSize.Caption",
    "fmMainMosaic.eMaxCellRepeat.Text",
    "fmMainMosaic.eMinCellDistance.Text",
    "fmMainMosaic.Button8.Caption",
    "fmMainMosaic.Button9.Caption",
    "fmMainMosaic.Button10.Caption",
    "fmMainMosaic.Button11.Caption",
    "fmMainMosaic.Button12.Caption",
    "fmMainMosaic.lColorIntSingle.Caption",
    "fmMainMosaic.lColorInt.Caption",
    "fmMainMosaic.lAvgColorInt.Caption",
    "fmMainMosaic.lAvgColorInt2.Caption",
    "fmMainMosaic.lBorderWidth.Caption",
    "fmMainMosaic.lBorderTrans.Caption",
    "fmMainMosaic.cbCodePage.Text",
    "fmMainMosaic.cbFontSizeHTML.Text",
    "fmMainMosaic.cbFontSizeHTML.Items",
    "fmMainMosaic.cbdecoposeValue.Text",
    "fmMainMosaic.cbdecoposeValue.Items",
    "fmMainMosaic.N600x4001.Caption",
    "fmMainMosaic.N700x4501.Caption",
    "fmMainMosaic.N800x6001.Caption",
    "fmMainMosaic.N900x6501.Caption",
    "fmDefMosaic.eMultiX.Text",
    "fmDefMosaic.eMultiY.Text",
    "fmDefMosaic.Panel1.Caption",
    "fmProgress.L1.Caption",
    "fmProgress.L2.Caption",
    "fmProgress.L3.Caption",
    "fmProgress.L4.Caption",
    "fmProgress.L5.Caption",
    "fmProgress.Label14.Caption",
    "fmProgress.L6.Caption",
    "fmProgress.L8.Caption",
    "fmProgress.L9.Caption",
    "fmProgress.L10.Caption",
    "fmProgress.L7.Caption",
    "fmProgress.Label16.Caption",
    "fmProgress.lElapTime.Caption",
    "fmProgress.lEstiTime.Caption",
    "fmAbout.Label3.Caption",
    "fmAbout.lWeb.Caption",
    "fmAbout.Label2.Caption",
    "fmAbout.lVersionType.Caption",
    "fmAbout.Label5.Caption",
    "fmWizard.TabSheet1.Caption",
    "fmWizard.tsSource.Caption",
    "fmWizard.tsTarget.Caption",
    "fmWizard.lCellCount.Caption",
    "fmWizard.TabSheet4.Caption",
    "fmWizard.tsSize.Caption",
    "fmWizard.lMosaicSize.Caption",
    "fmWizard.lMosaicSizeKB.Caption",
    "fmWizard.TabSheet6.Caption",
    "fmWizard.TabSheet2.Caption",
    "fmOptions.lCache.Caption",
    "fmOptions.lJpeg.Caption",
    "fmWizardThumb.lCellCount.Caption",
    "fmWizardThumb.Label2.Caption",
    "fmWizardThumb.rbMat1.Caption",
    "fmWizardThumb.rbMat2.Caption",
    "fmWizardThumb.rbMat3.Caption",
    "fmWizardThumb.eMatrixX.Text",
    "fmWizardThumb.eMatrixY.Text",
    "fmWizardThumb.rbMat4.Caption",
    "fmWizardThumb.rbMat5.Caption",
    "fmWizardThumb.eLimit.Text",
    "fmWizardThumb.bs600.Caption",
    "fmWizardThumb.bs800.Caption",
    "fmWizardThumb.bs1000.Caption",
    "fmWizardThumb.cbThumbFileName.Items",
    "fmWizardThumb.N600x4001.Caption",
    "fmWizardThumb.N700x4501.Caption",
    "fmWizardThumb.N800x6001.Caption",
    "fmWizardThumb.N900x6501.Caption",
    "fmWizardStart.ofb1.Caption",
    "fmWizardStart.ofb2.Caption",
    "fmWizardStart.ofb3.Caption",
    "fmWizardStart.ofb4.Caption",
    "fmWizardStart.ofb5.Caption",
    "fmWizardStart.ofb6.Caption",
    "fmWizardStart.ofb7.Caption",
    "fmGrid.lFilled.Caption",
    "fmGrid.lEmpty.Caption",
    "fmMovie.lCount.Caption",
    "fmAvi.cbScreenSize.Text",
    "fmAvi.cbFPS.Text",
    "fmWater.Button3.Caption",
    "fmBorders.Panel3.Caption",
    "fmWizardStart.eSource.Items",
    "fmMainMosaic.lCellCount.Caption",
    "fmMainMosaic.lAspectSource2.Caption",
    "fmWizardStart.PanelBack.Caption",
    // Sizes, counts and characters this program's windows show.
    "fmMainMosaic.lWidthSource.Caption",
    "fmMainMosaic.lPrintDPI.Caption",
    "fmMainMosaic.lFileSizeinch.Caption",
    "fmMainMosaic.lFileSizeCm.Caption",
    "fmMainMosaic.lFileSizeM.Caption",
    "fmMainMosaic.bDistance14.Caption",
    "fmMainMosaic.bDistance6.Caption",
    "fmMainMosaic.bDistance7.Caption",
    "fmMainMosaic.bDistance8.Caption",
    "fmMainMosaic.bThumbSize600.Caption",
    "fmMainMosaic.bThumbSize700.Caption",
    "fmMainMosaic.bThumbSize800.Caption",
    "fmMainMosaic.bThumbSize900.Caption",
    "fmOptions.cbSeparator.Items",
};

// Byte-wise std::tolower, used for every case-insensitive comparison of section names, keys and
// messages.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Replaces occurrences from left to right, and each next search starts after the inserted text, so
// a replacement that contains "from" is not scanned again. Example: s = "a\nb" with from "\n" and
// to "," gives "a,b". An empty "from" would match everywhere, so it changes nothing.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Strict UTF-8 check: the lead byte gives the sequence length, each continuation byte must be
// 10xxxxxx, and the decoded value is tested at the end. Example: bytes C3 A9 give n = 1 and cp =
// 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is valid because it is at least 0x80.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text makes the whole text invalid.
            if (i + k >= s.size()) return false;
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Any byte below 0x20 except tab, and also DEL, marks the text as unusable. Parse uses this for
// lines and PlainLanguageName for names.
bool HasControlCharacter(std::string_view s) {
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    }
    return false;
}

// "%d", "%5.2f", "%s" ... in order: a translation must format the same values as its message.
std::vector<std::string> Conversions(std::string_view s) {
    // Example: "Used %5.2f of %d, 100 %" gives {"%5.2f", "%d"}. A "%%" pair is skipped as a
    // literal percent sign.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < s.size() && s[j] == '%') {
            i = j;
            continue;
        }
        while (j < s.size() && std::string_view("-+ #0123456789.*lhqjztL").find(s[j]) != std::string_view::npos) ++j;
        if (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])))
            out.push_back(std::string(s.substr(i, j + 1 - i)));
        else
            out.push_back("%"); // a lone "%": kept in place, never a conversion
        // Resumes at the conversion letter, or at the character that ended the scan; the loop's
        // ++i then moves past it.
        i = j;
    }
    // A lone "%" followed by a blank is plain text ("100 %"); only real conversions count.
    out.erase(std::remove(out.begin(), out.end(), std::string("%")), out.end());
    return out;
}

// "Cell images" → "CellImages": a page's or group's name as a key part.
std::string KeyWord(const std::string& caption) {
    // Letters and digits are kept; every other character is dropped and makes the next kept
    // character uppercase, and the first kept character is uppercased as well. Example: "3D
    // effect" gives "3DEffect".
    std::string out;
    bool upper = true;
    for (char ch : caption) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c)) {
            out += upper ? char(std::toupper(c)) : char(c);
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

// "fmMainMosaic.cbThumbFileName": drop-down lists whose text (not index) a project keeps.
const std::set<std::string>& ListsKeptByText() {
    // Built once, on first use, from the project key table. Each key stored as text with a named
    // control adds "window.control". DisplayTextsOf leaves these drop-downs out of the translated
    // Items, so the texts a project keeps are never replaced by translations.
    static const std::set<std::string> lists = [] {
        std::set<std::string> s;
        for (const TProjectKey& k : ProjectKeys()) {
            if (k.Form != TValueForm::Text || !k.Control || !*k.Control) continue;
            std::string window = ProjectWindowClass(k.Window);
            // A window class that begins with 'T' loses that letter, so the entry can be compared
            // with form.Name() + "." + the control's name.
            if (!window.empty() && window[0] == 'T') window.erase(0, 1);
            s.insert(window + "." + k.Control);
        }
        return s;
    }();
    return lists;
}

// Depth-first walk that adds every item below "item" but not "item" itself. An item already in
// "out" is neither added again nor descended into, so a menu reached both from the main menu and
// from a button's drop-down is listed once.
void CollectMenu(TMenuItem& item, std::vector<TMenuItem*>& out) {
    for (auto& child : item.Items()) {
        if (std::find(out.begin(), out.end(), child.get()) != out.end()) continue;
        out.push_back(child.get());
        CollectMenu(*child, out);
    }
}

// Adapts a one-string getter and setter to the list form of TDisplayText. Setting an empty list
// sets an empty string.
TDisplayText Single(std::string key, std::function<std::string()> get, std::function<void(const std::string&)> set) {
    TDisplayText t;
    t.Key = std::move(key);
    t.Get = [get = std::move(get)] { return std::vector<std::string>{get()}; };
    t.Set = [set = std::move(set)](const std::vector<std::string>& v) { set(v.empty() ? std::string() : v[0]); };
    return t;
}

// Writes one entry of a generated file. Hidden keys (in any case), keys containing ".." (a control
// without a name) and texts that IsBlankLanguageText calls blank are deleted, even if the file
// already had them. Otherwise an existing value is kept unless "overwrite" is set; this is how
// updating a translated file keeps its translations while adding new keys.
void WriteEntry(TLanguageFile& file, const std::string& section, const std::string& key, const std::string& text,
                bool overwrite, const std::vector<std::string>& hidden) {
    const bool isHidden = std::any_of(hidden.begin(), hidden.end(),
                                      [&](const std::string& h) { return Lower(h) == Lower(key); });
    if (isHidden || key.find("..") != std::string::npos || IsBlankLanguageText(text)) {
        file.Remove(section, key);
        return;
    }
    if (overwrite || !file.Find(section, key)) file.Set(section, key, text);
}

// A language name must be 1 to 64 bytes of UTF-8 with no control characters, must not start with
// '.', and must contain no '/' or '\'. This way work_ + name + ".lng" names a file directly in the
// work folder.
bool PlainLanguageName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || !ValidUtf8(name) || HasControlCharacter(name)) return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// Lists the regular files with a ".lng" extension, in any case, sorted by path. A folder that
// cannot be read, or an error during the walk, ends the list quietly with what was found so far.
std::vector<fs::path> LanguageFilesIn(const std::string& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (Lower(it->path().extension().string()) == ".lng") out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// ---- The file ------------------------------------------------------------------------------

bool TLanguageFile::Load(const std::string& path) {
    // Adds a problem and returns false when the path is not a regular file, is larger than
    // kMaxFileSize or cannot be read. Otherwise the text is parsed and true is returned, even when
    // lines were left out with problems. Loading into an object that already has sections merges
    // into them.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        Problems.push_back(path + ": no such file");
        return false;
    }
    const TFileText file = ReadWholeFile(path, kMaxFileSize);
    if (file.TooLarge) {
        Problems.push_back(path + ": larger than " + std::to_string(kMaxFileSize) + " bytes, not read");
        return false;
    }
    if (!file) {
        Problems.push_back(path + ": cannot be read");
        return false;
    }
    Parse(file.Text);
    return true;
}

// Three bytes at the very start are dropped, so the first line is read as ordinary text.
void TLanguageFile::Parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Section* current = nullptr;
    bool tooMany = false;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    // Each line runs to the next LF, and a trailing CR is removed, so LF files and CR LF files
    // read the same. A final line without an LF is still read.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // Over-long lines, non-UTF-8 lines and lines with control characters are skipped with a
        // numbered problem, and parsing goes on with the next line.
        if (line.size() > kMaxLine) {
            Problems.push_back(where + "longer than " + std::to_string(kMaxLine) + " bytes, left out");
            continue;
        }
        if (!ValidUtf8(line)) {
            Problems.push_back(where + "not UTF-8 text, left out");
            continue;
        }
        if (HasControlCharacter(line)) {
            Problems.push_back(where + "control characters, left out");
            continue;
        }
        const std::string trimmed = Trim(line, kBlanks);
        // Blank lines and lines starting with ';' are comments.
        if (trimmed.empty() || trimmed[0] == ';') continue;
        // A header reopens an existing section of the same name, in any case, so two "[Messages]"
        // blocks become one section.
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            const std::string name = Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2), kBlanks);
            current = FindSection(name);
            if (!current) {
                sections_.push_back({name, {}, {}});
                current = &sections_.back();
            }
            continue;
        }
        // The key ends at the first '=', so a key can never contain '='. Message keys therefore
        // carry '@' in its place, as EncodeLanguageText writes them.
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string::npos || !current) {
            // A line without '=', or a key=value line before any header, is reported and skipped.
            Problems.push_back(where + (current ? "no \"=\", left out" : "outside a section, left out"));
            continue;
        }
        std::string key = Trim(std::string_view(trimmed).substr(0, eq), kBlanks);
        std::string value = Trim(std::string_view(trimmed).substr(eq + 1), kBlanks);
        // One pair of surrounding quotes is removed after trimming, which lets a value keep
        // leading or trailing blanks. Example: K = "  x " gives the value "  x " with its blanks.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (key.empty()) {
            Problems.push_back(where + "no key, left out");
            continue;
        }
        // kMaxEntries counts entries across all sections. Once the limit is reached a single
        // problem is recorded, however many lines follow.
        if (entries_ >= kMaxEntries) {
            if (!tooMany) Problems.push_back(where + "more than " + std::to_string(kMaxEntries) + " entries, the rest left out");
            tooMany = true;
            continue;
        }
        // The first of two equal keys holds, as INI readers have always done.
        if (current->Index.count(Lower(key))) continue;
        // Index maps the lowered key to its position in Entries, and Entries keeps the file's
        // order and the key's spelling.
        current->Index[Lower(key)] = current->Entries.size();
        current->Entries.emplace_back(std::move(key), std::move(value));
        ++entries_;
    }
}

// Writes sections in order, separated by a blank line, with CR LF endings. A value is quoted when
// it starts or ends with a blank or tab, or is itself wrapped in quotes, so Parse's trimming and
// quote removal give it back unchanged. Example: x between one pair of quotes is written with two
// quotes on each side and read back with one pair.
std::string TLanguageFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        if (!out.empty()) out += "\r\n";
        out += "[" + s.Name + "]\r\n";
        for (const auto& [key, value] : s.Entries) {
            const bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
                                                  value.back() == '\t' || (value.front() == '"' && value.back() == '"'));
            out += key + "=" + (quote ? "\"" + value + "\"" : value) + "\r\n";
        }
    }
    return out;
}

// Saves Text() through WriteFileAtomic; on failure it returns false with the reason in "error".
bool TLanguageFile::Save(const std::string& path, std::string* error) const {
    return WriteFileAtomic(path, Text(), error);
}

// Linear search comparing lowered names; the first match wins.
TLanguageFile::Section* TLanguageFile::FindSection(const std::string& name) {
    for (Section& s : sections_)
        if (Lower(s.Name) == Lower(name)) return &s;
    return nullptr;
}

const TLanguageFile::Section* TLanguageFile::FindSection(const std::string& name) const {
    for (const Section& s : sections_)
        if (Lower(s.Name) == Lower(name)) return &s;
    return nullptr;
}

// Keys are matched trimmed and in any case. The result points at the stored value and is null when
// the section or the key is absent.
const std::string* TLanguageFile::Find(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->Index.find(Lower(Trim(key, kBlanks)));
    return it == s->Index.end() ? nullptr : &s->Entries[it->second].second;
}

// A missing section is created at the end. A key that already exists, in any case, keeps its first
// spelling and position and only its value changes; a new key is trimmed, appended and counted in
// entries_.
void TLanguageFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back({section, {}, {}});
        s = &sections_.back();
    }
    const std::string k = Trim(key, kBlanks);
    auto it = s->Index.find(Lower(k));
    if (it != s->Index.end()) {
        s->Entries[it->second].second = value;
        return;
    }
    s->Index[Lower(k)] = s->Entries.size();
    s->Entries.emplace_back(k, value);
    ++entries_;
}

// Erasing shifts the positions of all later entries, so the whole Index is rebuilt from Entries.
void TLanguageFile::Remove(const std::string& section, const std::string& key) {
    Section* s = FindSection(section);
    if (!s) return;
    auto it = s->Index.find(Lower(Trim(key, kBlanks)));
    if (it == s->Index.end()) return;
    s->Entries.erase(s->Entries.begin() + std::ptrdiff_t(it->second));
    --entries_;
    s->Index.clear();
    for (std::size_t i = 0; i < s->Entries.size(); ++i) s->Index[Lower(s->Entries[i].first)] = i;
}

// Removes all listed keys in one pass. The keys are trimmed and lowered into a set, matching
// entries are erased, entries_ drops by the number erased and Index is rebuilt once. Listed keys
// that are not present are ignored.
void TLanguageFile::Remove(const std::string& section, const std::vector<std::string>& keys) {
    Section* s = FindSection(section);
    if (!s || keys.empty()) return;
    std::set<std::string> gone;
    for (const std::string& key : keys) gone.insert(Lower(Trim(key, kBlanks)));
    const std::size_t before = s->Entries.size();
    std::erase_if(s->Entries, [&gone](const auto& e) { return gone.count(Lower(e.first)) > 0; });
    entries_ -= before - s->Entries.size();
    s->Index.clear();
    for (std::size_t i = 0; i < s->Entries.size(); ++i) s->Index[Lower(s->Entries[i].first)] = i;
}

// Returns a section's keys as spelled in the file and in file order; an unknown section gives an
// empty list.
std::vector<std::string> TLanguageFile::Keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->Entries) out.push_back(e.first);
    return out;
}

// Turns a text into one line of a .lng value. CR LF and a lone CR become LF, each LF becomes the
// separator and each tab becomes '~'. For a message, whose text is also its key, '=' becomes '@'
// so that Parse does not split there. Example with separator ",": the message "A\r\nB=C" gives
// "A,B@C".
std::string EncodeLanguageText(const std::string& text, const std::string& separator, bool message) {
    std::string s = text;
    ReplaceAll(s, "\r\n", "\n");
    ReplaceAll(s, "\r", "\n");
    ReplaceAll(s, "\n", separator);
    ReplaceAll(s, "\t", "~");
    if (message) ReplaceAll(s, "=", "@");
    return s;
}

// Reverses EncodeLanguageText: each separator becomes LF, every '~' a tab and, for a message,
// every '@' an '='; LF is then turned into "lineBreak". A '~', '@' or separator typed in a
// translation is decoded the same way. Example: "A,B@C" as a message with lineBreak "\r\n" gives
// "A\r\nB=C".
std::string DecodeLanguageText(const std::string& value, const std::string& separator, bool message,
                               const std::string& lineBreak) {
    std::string s = value;
    ReplaceAll(s, separator, "\n");
    ReplaceAll(s, "~", "\t");
    if (message) ReplaceAll(s, "@", "=");
    if (lineBreak != "\n") ReplaceAll(s, "\n", lineBreak);
    return s;
}

// True for an empty text and for a text made only of dots, blanks, commas and the other listed
// punctuation. Such entries carry nothing to translate, and WriteEntry removes them.
bool IsBlankLanguageText(const std::string& text) {
    return text.find_first_not_of(". ,-/\\><=@#$%^&*+:;") == std::string::npos;
}

// ---- The windows' texts --------------------------------------------------------------------

std::vector<TDisplayText> DisplayTextsOf(TForm& form) {
    // Each entry's Get and Set hold raw pointers to the form, its page control, its controls and
    // its menu items, so the list is usable only while the form lives; ApplyTo and Write build it
    // fresh on every call. Every key starts with the form's name and a dot.
    std::vector<TDisplayText> out;
    const std::string f = form.Name() + ".";
    TForm* fp = &form;
    out.push_back(Single(f + "Caption", [fp] { return fp->Caption(); }, [fp](const std::string& v) { fp->SetCaption(v); }));
    TPageControl* pages = &form.Pages();
    // A page's key is "ts" + KeyWord of the page caption read now; a page captioned "Cell images"
    // gives "<form>.tsCellImages.Caption". The lambdas capture the index, not the caption, for
    // later reads and writes.
    for (std::size_t i = 0; i < pages->Pages().size(); ++i) {
        const int index = int(i);
        out.push_back(Single(f + "ts" + KeyWord(pages->Pages()[i]) + ".Caption",
                             [pages, index] { return pages->PageCaption(index); },
                             [pages, index](const std::string& v) { pages->SetPageCaption(index, v); }));
    }
    // Group boxes get "gb" + KeyWord of the group's name in the same way, and the lambdas capture
    // the name itself.
    for (const std::string& group : form.Groups())
        out.push_back(Single(f + "gb" + KeyWord(group) + ".Caption", [fp, group] { return fp->GroupCaption(group); },
                             [fp, group](const std::string& v) { fp->SetGroupCaption(group, v); }));
    // Main menu items are collected first. Drop-down menus of speed buttons are added while the
    // controls are walked, and menus already found are skipped.
    std::vector<TMenuItem*> menus;
    CollectMenu(form.Menu, menus);
    for (TControl* c : form.Controls()) {
        const std::string k = f + c->Name() + ".";
        // Every control gets a Caption entry and a Hint entry, whatever its kind.
        out.push_back(Single(k + "Caption", [c] { return c->Caption(); }, [c](const std::string& v) { c->SetCaption(v); }));
        out.push_back(Single(k + "Hint", [c] { return c->Hint(); }, [c](const std::string& v) { c->SetHint(v); }));
        // Lines are translated only where the list is a fixed choice: radio groups, and combo
        // boxes that cannot be edited and whose text a project does not keep.
        const bool choiceList =
            c->Kind() == TControlKind::RadioGroup ||
            (c->Kind() == TControlKind::ComboBox && !static_cast<TComboBox*>(c)->Editable() &&
             !ListsKeptByText().count(form.Name() + "." + c->Name()));
        if (choiceList) {
            auto* items = static_cast<TItemsControl*>(c);
            TDisplayText t;
            t.Key = k + "Items";
            t.IsList = true;
            t.Get = [items] { return items->Items(); };
            t.Set = [items](const std::vector<std::string>& v) { items->SetItems(v); };
            out.push_back(std::move(t));
        }
        // A string grid's translatable row is row 0, its column titles. Set writes no more cells
        // than the grid has columns or the list has lines.
        if (c->Kind() == TControlKind::StringGrid) {
            auto* grid = static_cast<TStringGrid*>(c);
            TDisplayText t;
            t.Key = k + "Columns";
            t.IsList = true;
            t.Get = [grid] { return grid->RowTexts(0); };
            t.Set = [grid](const std::vector<std::string>& v) {
                for (int col = 0; col < grid->ColCount() && col < int(v.size()); ++col) grid->SetCell(col, 0, v[std::size_t(col)]);
            };
            out.push_back(std::move(t));
        }
        if (c->Kind() == TControlKind::SpeedButton)
            if (TMenuItem* drop = static_cast<TSpeedButton*>(c)->DropDownMenu) {
                if (std::find(menus.begin(), menus.end(), drop) == menus.end()) menus.push_back(drop);
                CollectMenu(*drop, menus);
            }
    }
    // Unnamed items and separators get no key, so the items that FillLanguageMenu adds without a
    // name are never translated.
    for (TMenuItem* m : menus) {
        if (m->Name().empty() || m->IsSeparator()) continue;
        const std::string k = f + m->Name() + ".";
        out.push_back(Single(k + "Caption", [m] { return m->Caption(); }, [m](const std::string& v) { m->SetCaption(v); }));
        out.push_back(Single(k + "Hint", [m] { return m->Hint(); }, [m](const std::string& v) { m->SetHint(v); }));
    }
    return out;
}

// Accessors for the built-in message list and the built-in hidden key list.
const std::vector<std::string>& LanguageMessageList() { return kMessageList; }
const std::vector<std::string>& DefaultHiddenStrings() { return kHiddenStrings; }

// ---- The translation -----------------------------------------------------------------------

TLanguage::TLanguage(std::string workFolder) : work_(std::move(workFolder)) {
    // HiddenStrings starts as the built-in list and the owner may change it. A '/' is appended to
    // a non-empty work folder, so names can be joined to it directly.
    HiddenStrings = kHiddenStrings;
    if (!work_.empty() && work_.back() != '/') work_ += '/';
}

// Only an installed object clears the global hooks, so destroying one that was never installed
// leaves another object's hooks in place. After the clearing, neither hook calls into this object.
TLanguage::~TLanguage() {
    if (!installed_) return;
    SetMessageTranslator({});
    TForm::SetBeforeShow({});
}

// From now on every message passed to the message translator goes through Translate, and every
// form is translated by ApplyTo before it shows. Both lambdas hold "this"; the destructor clears
// them.
void TLanguage::Install() {
    SetMessageTranslator([this](const std::string& text) { return Translate(text); });
    TForm::SetBeforeShow([this](TForm& form) { ApplyTo(form); });
    installed_ = true;
}

// A separator that is empty or made only of blanks falls back to ","; any other separator is kept
// as given, blanks included.
void TLanguage::SetSeparator(const std::string& separator) {
    separator_ = Trim(separator, kBlanks).empty() ? "," : separator;
}

bool TLanguage::Hidden(const std::string& key) const {
    // Asked for every display text of every window: compared in place, without copies.
    const auto same = [&key](const std::string& h) {
        return h.size() == key.size() && std::equal(h.begin(), h.end(), key.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // Compares lengths first and then each byte pair through std::tolower, so no lowered copies
    // are made.
    return std::any_of(HiddenStrings.begin(), HiddenStrings.end(), same);
}

// With no Properties every key is wanted; otherwise the key must equal one entry, compared trimmed
// and case-insensitively. ApplyTo leaves keys that are not wanted at their English text.
bool TLanguage::Wanted(const std::string& key) const {
    if (Properties.empty()) return true;
    const std::string k = Lower(key);
    return std::any_of(Properties.begin(), Properties.end(), [&](const std::string& p) { return Lower(Trim(p, kBlanks)) == k; });
}

// An empty path returns to English. The file, the problems and the messages are cleared, the
// messages under the mutex that Translate uses, and Apply then restores each text's recorded
// English because ApplyTo finds no file.
bool TLanguage::SetLanguageFile(const std::string& path) {
    if (path.empty()) {
        languageFile_.clear();
        file_ = TLanguageFile{};
        problems_.clear();
        {
            std::lock_guard lock(messagesMutex_);
            messages_.clear();
        }
        Apply();
        return true;
    }
    // A file that cannot be loaded leaves the current language in force; its problems replace
    // problems_ and are logged.
    TLanguageFile file;
    if (!file.Load(path)) {
        problems_ = file.Problems;
        for (const std::string& p : problems_) LogError("Language", p);
        return false;
    }
    // Only display texts: a key naming anything else (an edit's text, a file name, a value the
    // program computes) is refused and reported.
    std::vector<std::string> refused;
    // Examples: "fmMainMosaic.eTarget.Text" ends in "Text" and is refused as not a display text.
    // "fmMainMosaic.lWidth.Caption" is a display text but a hidden key. "Caption" alone has no dot
    // and is not a window's text.
    for (const std::string& key : file.Keys(kTranslations)) {
        const std::size_t dot = key.rfind('.');
        const std::string property = dot == std::string::npos ? std::string() : key.substr(dot + 1);
        const bool display = property == "Caption" || property == "Hint" || property == "Items" || property == "Columns";
        std::string why;
        if (key.find("..") != std::string::npos || dot == std::string::npos || dot == 0)
            why = "not a window's text";
        else if (!display)
            why = "not a display text";
        else if (Hidden(key))
            why = "a value the program or the user sets";
        if (why.empty()) continue;
        file.Problems.push_back(key + ": " + why + ", refused");
        refused.push_back(key);
    }
    file.Remove(kTranslations, refused);
    refused.clear();
    // A message's translation must format the same values in the same order.
    for (const std::string& key : file.Keys(kMessages)) {
        // Example: the key "Picture matrix for %s images" with a translation containing "%d"
        // compares {"%s"} with {"%d"}, so the entry is refused and removed before the messages are
        // read.
        const std::string* value = file.Find(kMessages, key);
        if (!value || Conversions(*value) == Conversions(key)) continue;
        file.Problems.push_back("message \"" + key + "\": its translation formats other values, refused");
        refused.push_back(key);
    }
    file.Remove(kMessages, refused);
    problems_ = file.Problems;
    // Only the first 50 problems are logged; problems_ keeps all of them for the caller.
    std::size_t logged = 0;
    for (const std::string& p : problems_)
        if (logged++ < 50) LogError("Language", path + ": " + p);
    // The new file replaces the current one only after every check is done; the message table and
    // a pass over all forms follow.
    file_ = std::move(file);
    languageFile_ = path;
    ReadMessages(file_);
    Apply();
    return true;
}

// Builds the table outside the lock and swaps it in under messagesMutex_, so Translate never sees
// a half-filled map. Keys are lowered, and empty translations are left out, so those messages stay
// English.
void TLanguage::ReadMessages(const TLanguageFile& file) {
    std::map<std::string, std::string> messages;
    for (const std::string& key : file.Keys(kMessages))
        if (const std::string* value = file.Find(kMessages, key))
            if (!value->empty()) messages[Lower(key)] = *value;
    std::lock_guard lock(messagesMutex_);
    messages_ = std::move(messages);
}

// Runs the before hook, translates every existing form and then runs the after hook.
void TLanguage::Apply() {
    if (OnBeforeTranslation) OnBeforeTranslation();
    // A copy: applying never makes or destroys forms, but the list is not ours.
    const std::vector<TForm*> forms = TForm::AllForms();
    for (TForm* form : forms) ApplyTo(*form);
    if (OnAfterTranslation) OnAfterTranslation();
}

// For each display text that is not hidden, the first value ever read for its key is kept in
// english_ as its English, and shown_ keeps what this object last left there. A current value
// equal to neither was set by the program and is skipped. Example: with "Start" recorded as
// English and its translation last shown, a caption the program changes to "Stop" matches neither
// and is left alone.
void TLanguage::ApplyTo(TForm& form) {
    for (TDisplayText& t : DisplayTextsOf(form)) {
        if (t.Key.find("..") != std::string::npos || Hidden(t.Key)) continue;
        const std::vector<std::string> current = t.Get();
        const std::vector<std::string>& english = english_.try_emplace(t.Key, current).first->second;
        // A text the program changed since (a caption showing a state) is the program's.
        auto shown = shown_.find(t.Key);
        if (current != english && (shown == shown_.end() || current != shown->second)) continue;
        // Without a file, for a key that is not wanted, or for an empty value, the target is the
        // English text; this is how switching back to English restores the windows.
        std::vector<std::string> target = english;
        const std::string* value =
            languageFile_.empty() || !Wanted(t.Key) ? nullptr : file_.Find(kTranslations, t.Key);
        if (value && !value->empty()) {
            if (t.IsList) {
                // A list value is split on the separator, and each line has '~' turned into a tab
                // and is trimmed. Example: "Yes,No" with separator "," gives {"Yes", "No"}.
                std::vector<std::string> lines;
                std::size_t start = 0;
                while (true) {
                    const std::size_t at = value->find(separator_, start);
                    std::string line = value->substr(start, at == std::string::npos ? std::string::npos : at - start);
                    ReplaceAll(line, "~", "\t");
                    lines.push_back(Trim(line, kBlanks));
                    if (at == std::string::npos) break;
                    start = at + separator_.size();
                }
                // A choice list keeps its length: missing lines stay English, extra ones are dropped.
                if (lines.size() > english.size()) {
                    // Example: three English items and five lines keep the first three lines and
                    // record a problem; with only one line, items two and three stay English.
                    problems_.push_back(t.Key + ": more lines than the list has, the rest left out");
                    lines.resize(english.size());
                }
                for (std::size_t i = lines.size(); i < english.size(); ++i) lines.push_back(Trim(english[i], kBlanks));
                target = std::move(lines);
            } else {
                // A single text is decoded without the message rules, so '@' stays as it is. When
                // OnTranslate is set, it is called with the key, the current text and the decoded
                // translation before the text is set.
                std::string text = DecodeLanguageText(*value, separator_, false);
                if (OnTranslate) OnTranslate(t.Key, current.empty() ? std::string() : current[0], text);
                target = {text};
            }
        }
        // Set runs only on a change. shown_ then stores what the control reports back, and ApplyTo
        // compares with that value next time.
        if (target != current) t.Set(target);
        shown_[t.Key] = t.Get();
    }
}

// messagesMutex_ guards both the table and seenMessages_. Up to 5000 distinct messages are
// remembered for Write. An empty table or an empty message returns the message unchanged.
std::string TLanguage::Translate(const std::string& message) {
    std::lock_guard lock(messagesMutex_);
    if (seenMessages_.size() < 5000) seenMessages_.insert(message);
    if (messages_.empty() || message.empty()) return message;
    // The translation is decoded with CR LF only when the program's message used CR LF, so each
    // message gets back its own style of line break.
    const std::string lineBreak = message.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string encoded = EncodeLanguageText(message, separator_, true);
    // The message is keyed the way ReadMessages stores its keys: encoded, trimmed and lowered.
    const std::string key = Lower(Trim(encoded, kBlanks));
    if (auto it = messages_.find(key); it != messages_.end())
        return DecodeLanguageText(it->second, separator_, true, lineBreak);
    // A message followed by a name or a number ("Cannot write " + file): its known beginning
    // is translated, the rest stays.
    const std::map<std::string, std::string>::value_type* best = nullptr;
    const std::string lowered = Lower(encoded);
    // Prefix rule: the key has at least 6 characters and is shorter than the message, and the
    // message's next character is not a letter or digit; the longest such key wins. Example:
    // "Cannot write /tmp/a.il" lowers to "cannot write /tmp/a.il", and the file key "cannot write"
    // (12 characters, "Cannot write " trimmed) matches because position 12 is a blank.
    for (const auto& entry : messages_)
        if (entry.first.size() >= 6 && entry.first.size() < lowered.size() && lowered.compare(0, entry.first.size(), entry.first) == 0 &&
            !std::isalnum(static_cast<unsigned char>(lowered[entry.first.size()])) &&
            (!best || entry.first.size() > best->first.size()))
            best = &entry;
    if (!best) return message;
    // The key was trimmed: the blank that ends it in the program's text stays with the rest.
    std::size_t cut = best->first.size();
    std::string translated = DecodeLanguageText(best->second, separator_, true, lineBreak);
    // Continuing the example: a translation without a trailing blank gets one and cut moves to 13.
    // The result is the translation, a blank and "/tmp/a.il", the rest decoded with the message
    // rules.
    while (cut < encoded.size() && encoded[cut] == ' ' && (translated.empty() || translated.back() != ' ')) {
        translated += ' ';
        ++cut;
    }
    return translated + DecodeLanguageText(encoded.substr(cut), separator_, true, lineBreak);
}

// Regenerates a .lng file from the English texts of all current forms and from all messages known
// so far, keeping the other contents of the existing file. With "overwrite" false an existing
// value is never replaced.
bool TLanguage::Write(const std::string& path, bool overwrite, std::string* error) {
    TLanguageFile file;
    std::error_code ec;
    if (fs::exists(path, ec) && !file.Load(path)) {
        // An unreadable file is never replaced by a partial one.
        if (error) *error = file.Problems.empty() ? path : file.Problems.front();
        return false;
    }
    const std::vector<TForm*> forms = TForm::AllForms();
    for (TForm* form : forms)
        for (TDisplayText& t : DisplayTextsOf(*form)) {
            auto known = english_.find(t.Key);
            // Uses the English recorded by ApplyTo when there is one, so a translated window still
            // writes English; otherwise it uses the text shown now.
            const std::vector<std::string> english = known != english_.end() ? known->second : t.Get();
            std::string text;
            // Each list line is encoded and the lines are joined with the separator, the same way
            // ApplyTo splits them.
            if (t.IsList) {
                for (std::size_t i = 0; i < english.size(); ++i) {
                    if (i) text += separator_;
                    text += EncodeLanguageText(english[i], separator_, false);
                }
            } else {
                text = EncodeLanguageText(english.empty() ? std::string() : english[0], separator_, false);
            }
            WriteEntry(file, kTranslations, t.Key, text, overwrite, HiddenStrings);
        }
    // Built-in messages come first, then those seen at run time, copied under the lock.
    std::vector<std::string> messages = kMessageList;
    {
        std::lock_guard lock(messagesMutex_);
        messages.insert(messages.end(), seenMessages_.begin(), seenMessages_.end());
    }
    for (const std::string& m : messages) {
        const std::string encoded = EncodeLanguageText(m, separator_, true);
        // A message whose trimmed encoded text is empty, or starts with ';' or '[', is not
        // written, because Parse would read such a line back as a comment or a header.
        if (Trim(encoded, kBlanks).empty() || Trim(encoded, kBlanks)[0] == ';' || Trim(encoded, kBlanks)[0] == '[') continue;
        // The encoded English is both key and value, so a new entry shows the translator the text
        // to replace.
        WriteEntry(file, kMessages, encoded, encoded, overwrite, {});
    }
    // Hidden keys already in the file are removed even when no form produced them.
    for (const std::string& h : HiddenStrings) file.Remove(kTranslations, h);
    return file.Save(path, error);
}

// A name that is not plain is rejected, with the reason in problems_. A valid name with no file
// returns false and changes nothing. Example: "German" loads work_ + "German.lng".
bool TLanguage::Choose(const std::string& name) {
    if (!PlainLanguageName(name)) {
        problems_ = {"\"" + name + "\" is not a language name"};
        return false;
    }
    const std::string path = work_ + name + ".lng";
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    return SetLanguageFile(path);
}

// A name is the file name up to its first dot, so "German.lng" and "German.LNG" give one "German".
// English is left out because the menu has its own item for it.
std::vector<std::string> TLanguage::Available() const {
    std::vector<std::string> names;
    for (const fs::path& p : LanguageFilesIn(work_)) {
        std::string name = p.filename().string();
        name = name.substr(0, name.find('.'));
        if (name.empty() || Lower(name) == "english" || !PlainLanguageName(name)) continue;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Rewrites every .lng file in the work folder without overwrite: new keys and messages are added
// in English, hidden and blank entries are removed and existing translations are kept. A failure
// is logged for its file and the other files are still written.
void TLanguage::UpdateFiles() {
    for (const fs::path& p : LanguageFilesIn(work_)) {
        std::string error;
        if (!Write(p.string(), false, &error)) LogError("UpdateLanguageFiles", error);
    }
}

// Upper-cases the three-letter code and returns the language name of the first row that lists it,
// or an empty string for an unknown code.
std::string TLanguage::LanguageOfCode(const std::string& code) {
    static const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
        {{"SKY"}, "Slovak"},   {{"ELL"}, "Greek"},   {{"RUS"}, "Russian"},   {{"TRK"}, "Turkish"},
        {{"PLK"}, "Polish"},   {{"CSY"}, "Czech"},   {{"HUN"}, "Hungarian"}, {{"DAN"}, "Danish"},
        {{"NLD"}, "Dutch"},    {{"NLB"}, "Belgian"}, {{"ENU", "ENG", "ENA", "ENC", "ENZ", "ENI"}, "English"},
        {{"FIN"}, "Finnish"},  {{"FRA", "FRB", "FRC", "FRS"}, "Français"}, {{"DEU", "DES", "DEA"}, "German"},
        {{"ISL"}, "Icelandic"}, {{"ITA", "ITS"}, "Italian"}, {{"NOR", "NON"}, "Norwegian"},
        {{"PTB", "PTG"}, "Portuguese"}, {{"SVE"}, "Swedish"}, {{"ESP", "ESM", "ESN"}, "Spanish"},
    };
    std::string c = code;
    for (char& ch : c) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    for (const auto& [codes, name] : table)
        if (std::find(codes.begin(), codes.end(), c) != codes.end()) return name;
    return {};
}

// Takes the first non-empty of LC_ALL, LC_MESSAGES and LANG and maps its language and country
// parts to a code that LanguageOfCode knows. Example: "de_AT.UTF-8" gives language "de", country
// "AT" and the code "DEA". "C", or no variable set, gives an empty code.
std::string TLanguage::SystemLanguageCode() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) {
            locale = v;
            break;
        }
    const std::string lang = Lower(locale.substr(0, locale.find_first_of("_.@")));
    const std::size_t us = locale.find('_');
    // The country is the text between '_' and the first '.' or '@' after it. When neither follows,
    // npos makes substr run to the end, so "pt_BR" gives "BR".
    const std::string country =
        us == std::string::npos ? std::string() : locale.substr(us + 1, locale.find_first_of(".@", us) - us - 1);
    auto in = [&](const char* c) { return country == c; };
    if (lang == "sk") return "SKY";
    if (lang == "el") return "ELL";
    if (lang == "ru") return "RUS";
    if (lang == "tr") return "TRK";
    if (lang == "pl") return "PLK";
    if (lang == "cs") return "CSY";
    if (lang == "hu") return "HUN";
    if (lang == "da") return "DAN";
    if (lang == "nl") return in("BE") ? "NLB" : "NLD";
    // The country is compared case-sensitively, so only an uppercase country part picks a variant;
    // any other takes the default in the last branch.
    if (lang == "en")
        return in("GB") ? "ENG" : in("AU") ? "ENA" : in("CA") ? "ENC" : in("NZ") ? "ENZ" : in("IE") ? "ENI" : "ENU";
    if (lang == "fi") return "FIN";
    if (lang == "fr") return in("BE") ? "FRB" : in("CA") ? "FRC" : in("CH") ? "FRS" : "FRA";
    if (lang == "de") return in("CH") ? "DES" : in("AT") ? "DEA" : "DEU";
    if (lang == "is") return "ISL";
    if (lang == "it") return in("CH") ? "ITS" : "ITA";
    if (lang == "nb" || lang == "no") return "NOR";
    if (lang == "nn") return "NON";
    if (lang == "pt") return in("BR") ? "PTB" : "PTG";
    if (lang == "sv") return "SVE";
    if (lang == "es") return in("MX") ? "ESM" : "ESN";
    return {};
}

// ---- Start and menu ------------------------------------------------------------------------

void InstallShippedLanguages(const TLanguage& language, const std::string& shippedFolder) {
    // Copies a shipped .lng file into the work folder only when no file of that name is there, so
    // an existing file is never replaced. A failed copy is logged and the remaining files are
    // still copied.
    std::error_code ec;
    for (const fs::path& p : LanguageFilesIn(shippedFolder)) {
        const fs::path to = fs::path(language.WorkFolder()) / p.filename();
        if (fs::exists(to, ec)) continue;
        fs::copy_file(p, to, ec);
        if (ec) LogError("Language", to.string() + ": " + ec.message());
    }
}

// First makes sure English.lng exists, writing it with overwrite from the forms' current texts
// before any language is chosen here. Then it picks the saved language or, when none is saved, the
// system's. English, or an unknown system language, loads no file.
void StartLanguage(TLanguage& language, TSettingsStore& settings) {
    const std::string english = language.WorkFolder() + "English.lng";
    std::error_code ec;
    if (!fs::exists(english, ec))
        if (std::string error; !language.Write(english, true, &error)) LogError("Language", error);
    std::string name = settings.Get(setting::Language);
    // A name with no file makes Choose return false, and the windows stay as they are.
    if (name.empty()) name = TLanguage::LanguageOfCode(TLanguage::SystemLanguageCode());
    if (!name.empty() && name != "English") language.Choose(name);
}

// Both handlers capture "language" and "settings" by reference, so both objects must outlive the
// menu items.
void FillLanguageMenu(TMenuItem& menu, TMenuItem& english, TLanguage& language, TSettingsStore& settings) {
    // English: when no language is loaded and English.lng is missing, the file is written first;
    // it is then loaded, or the language is cleared when that fails. The setting is saved in both
    // cases.
    english.OnClick = [&language, &settings] {
        const std::string file = language.WorkFolder() + "English.lng";
        std::error_code ec;
        if (language.LanguageFile().empty() && !fs::exists(file, ec)) language.Write(file, true);
        if (!language.Choose("English")) language.SetLanguageFile({});
        settings.Set(setting::Language, "English");
    };
    try {
        // Adds one item per available language. The setting is saved only when Choose succeeds, so
        // a file that fails to load leaves the previous choice stored.
        for (const std::string& name : language.Available()) {
            // No name: the item's caption is the language's own and never translated.
            TMenuItem& item = menu.Add({}, name);
            item.OnClick = [&language, &settings, name] {
                if (language.Choose(name)) settings.Set(setting::Language, name);
            };
        }
    } catch (const std::exception& e) {
        // An exception from listing the languages or adding the items is logged, and the menu
        // keeps the items added so far.
        LogError("AddLanguages", e.what());
    }
}

} // namespace tess
