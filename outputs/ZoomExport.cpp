#include "outputs/ZoomExport.h"

#include "base/ImageFormats.h"
#include "imaging/ImageRead.h"
#include "outputs/ZoomSource.h"

#include <algorithm>
#include <filesystem>

namespace tess {

namespace fs = std::filesystem;

namespace {

bool ListedExtension(const std::string& ext) {
    static const char* kListed[] = {".emf", ".wmf", ".bmp", ".png", ".jpg", ".jpeg", ".afi", ".vst",
                                    ".tga", ".pcc", ".pcx", ".tif", ".tiff", ".gif", ".webp"};
    return std::any_of(std::begin(kListed), std::end(kListed), [&](const char* e) { return ext == e; });
}

} // namespace

std::vector<std::string> ZoomSourceFiles(const std::string& source) {
    std::vector<std::string> files;
    std::error_code ec;
    if (source.empty()) return files;
    if (fs::is_directory(source, ec)) {
        for (const auto& entry : fs::directory_iterator(source, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const std::string path = entry.path().string();
            if (ListedExtension(LowerFileExtension(path))) files.push_back(path);
        }
        std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(source, ec)) {
        files.push_back(source);
    }
    return files;
}

bool ZoomPyramidExtension(const std::string& fileName) {
    const std::string ext = LowerFileExtension(fileName);
    return ext == ".jpg" || ext == ".bmp" || ext == ".png" || ext == ".tif" || ext == ".tiff";
}

std::string ZoomName(const std::string& fileName) { return fs::path(fileName).stem().string(); }

TZoomResult MakeZoomForFile(const std::string& fileName, const std::string& destination, const TZoomOptions& zoom,
                            const TZoomPageOptions* page, const TImageIoOptions& io) {
    TZoomResult r;
    if (!ZoomPyramidExtension(fileName)) {
        r.Skipped = true;
        return r;
    }
    const TProbedSize size = ProbeImageSize(fileName, ImageFormatOfName(fileName));
    if (!size.Ok || size.Width <= 0 || size.Height <= 0) {
        r.Skipped = true;
        return r;
    }
    const std::string name = ZoomName(fileName);
    r.Folder = destination + "/" + name;
    std::string why;
    auto source = OpenRowSource(fileName, why, io);
    if (!source) {
        r.Error = "cannot read " + fileName + ": " + why;
        return r;
    }
    r.Width = source->Width();
    r.Height = source->Height();
    TZoomPyramid pyramid;
    bool ok = pyramid.Begin(r.Folder, name, r.Width, r.Height, zoom) && FeedPyramid(*source, pyramid, why);
    if (!ok && why.empty()) why = pyramid.Error();
    r.TilesSaved = pyramid.TilesSaved();
    r.TilesSkipped = pyramid.TilesSkipped();
    r.Stopped = pyramid.Stopped();
    if (!ok) {
        if (!r.Stopped) r.Error = why;
        return r;
    }
    if (page) {
        r.Page = WriteZoomPage(r.Folder, name, r.Width, r.Height, zoom, *page, why);
        if (r.Page.empty() || !why.empty()) r.Error = why;
    }
    r.Made = true;
    return r;
}

} // namespace tess
