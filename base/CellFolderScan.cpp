#include "base/CellFolderScan.h"

#include "base/ImageFormats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace tess {

namespace {

// The plain list, then the four lists whose entries stand between "||" marks.
constexpr std::string_view kPlain[] = {".EMF", ".WMF", ".BMP", ".PNG", ".JPG", ".JPEG", ".AFI",
                                       ".VST", ".TGA", ".PCC", ".PCX", ".TIF", ".TIFF", ".GIF"};
constexpr std::string_view kLists[] = {
    "||.BMP||.ICO||.KOA||.IFF||.LBM||.MNG||.PBM||.PBM||.PCD||.PCX||.PGM||.PGM||.PNG||.PPM||.PPM||.RAS||.TGA||"
    ".TARGA||.TIF||.TIFF||",
    "||.WAP||.WBMP||.WBM||.PSD||.PSB||.CUT||.XBM||.XPM||.DDS||.GIF||.HDR||.G3||.SGI||.RGB||.RGBA||.BW||.EXR||"
    ".J2K||.J2C||.JP2||.PFM||",
    "||.PCT||.PICT||.PIC||.3FR||.ARW||.BAY||.BMQ||.CAP||.CINE||.CR2||.CRW||.CS1||.DC2||.DCR||.DRF||.DSC||.DNG||"
    ".ERF||.FFF||.IA||.IIQ||",
    "||.K25||.KC2||.KDC||.MDC||.MEF||.MOS||.MRW||.NEF||.NRW||.ORF||.PEF||.PTX||.PXN||.QTK||.RAF||.RAW||.RDC||"
    ".RW2||.RWL||.RWZ||.SR2||.SRF||.SRW||.STI||.X3F||.WEBP||.JXR||.WDP||.HDP||",
};

void ScanInto(const fs::path& folder, bool subFolders, std::vector<std::string>& out) {
    std::error_code ec;
    // Entries of one folder in path order: siblings differ in their names alone, so comparing
    // the names as strings gives that order without comparing whole paths part by part (which
    // for a folder of 100,000 pictures took longer than listing it).
    struct Entry {
        std::string Name, Path;
        bool operator<(const Entry& o) const { return Name < o.Name; }
    };
    std::vector<Entry> files, folders;
    const auto entryOf = [](const fs::directory_entry& e) { return Entry{e.path().filename().string(), e.path().string()}; };
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code e2;
        if (entry.is_symlink(e2)) {
            // A link to a folder is never entered; a link to a file counts as the file.
            if (!entry.is_directory(e2) && entry.is_regular_file(e2) &&
                IsCellImageExtension(entry.path().filename().string()))
                files.push_back(entryOf(entry));
        } else if (entry.is_directory(e2)) {
            if (subFolders) folders.push_back(entryOf(entry));
        } else if (entry.is_regular_file(e2) && IsCellImageExtension(entry.path().filename().string())) {
            files.push_back(entryOf(entry));
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (Entry& f : files) out.push_back(std::move(f.Path));
    for (const Entry& d : folders) ScanInto(fs::path(d.Path), true, out);
}

} // namespace

bool IsCellImageExtension(const std::string& fileName) {
    std::string ext = LowerFileExtension(fileName);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext.size() < 2) return false;
    for (std::string_view e : kPlain)
        if (ext == e) return true;
    const std::string marked = "||" + ext + "||";
    for (std::string_view list : kLists)
        if (list.find(marked) != std::string_view::npos) return true;
    return false;
}

std::vector<std::string> ScanCellImageFolder(const std::string& folder, bool subFolders) {
    std::vector<std::string> out;
    ScanInto(fs::path(folder), subFolders, out);
    return out;
}

} // namespace tess
