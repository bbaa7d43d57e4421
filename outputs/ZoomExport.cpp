/*
 * Makes tile pyramids with their viewer pages, either from picture files read row by row or from
 * the rows a render hands over. ZoomSourceFiles picks the files, and MakeZoomForFile filters each
 * by extension and probed size, opens a row source, feeds every row into a TZoomPyramid and writes
 * the page only once the pyramid is complete. TZoomRenderSink does the same for a render:
 * TargetBegin starts the pyramid, TargetRow passes rows on and TargetEnd finishes it and writes
 * the page. They must be called in that order, and Result is read only afterwards.
 */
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
    // The comparison is exact and includes the dot, so callers must pass an already lowercased
    // extension, as LowerFileExtension gives.
    return std::any_of(std::begin(kListed), std::end(kListed), [&](const char* e) { return ext == e; });
}

} // namespace

std::vector<std::string> ZoomSourceFiles(const std::string& source) {
    std::vector<std::string> files;
    std::error_code ec;
    // An empty source gives no files without touching the file system.
    if (source.empty()) return files;
    if (fs::is_directory(source, ec)) {
        // Every file system call takes `ec`, so an unreadable folder or entry yields fewer or no
        // files instead of throwing.
        for (const auto& entry : fs::directory_iterator(source, ec)) {
            if (!entry.is_regular_file(ec)) continue;
            const std::string path = entry.path().string();
            if (ListedExtension(LowerFileExtension(path))) files.push_back(path);
        }
        // Sorted by the whole path as a byte string, so "B.png" comes before "a.png".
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
    // The size is probed before anything is opened, so an unreadable or empty picture counts as
    // Skipped rather than as an Error.
    const TProbedSize size = ProbeImageSize(fileName, ImageFormatOfName(fileName));
    if (!size.Ok || size.Width <= 0 || size.Height <= 0) {
        r.Skipped = true;
        return r;
    }
    const std::string name = ZoomName(fileName);
    // Folder is set before the row source is opened, so even a failed result names where the
    // pyramid would go.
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
    // FeedPyramid runs only when Begin succeeded; when either fails without a reason of its own,
    // the pyramid's error is used.
    bool ok = pyramid.Begin(r.Folder, name, r.Width, r.Height, zoom) && FeedPyramid(*source, pyramid, why);
    if (!ok && why.empty()) why = pyramid.Error();
    r.TilesSaved = pyramid.TilesSaved();
    r.TilesSkipped = pyramid.TilesSkipped();
    r.Stopped = pyramid.Stopped();
    if (!ok) {
        // A stopped run is not an error: Error stays empty and Made stays false.
        if (!r.Stopped) r.Error = why;
        return r;
    }
    if (page) {
        r.Page = WriteZoomPage(r.Folder, name, r.Width, r.Height, zoom, *page, why);
        // WriteZoomPage can return a path and still set `why` when the viewer scripts were not
        // copied, so Error may be set while Made is true.
        if (r.Page.empty() || !why.empty()) r.Error = why;
    }
    r.Made = true;
    return r;
}

} // namespace tess

namespace tess {

TZoomRenderSink::TZoomRenderSink(std::string destination, std::string name, const TZoomOptions& zoom,
                                 const TZoomPageOptions* page)
    : destination_(std::move(destination)), name_(std::move(name)), zoom_(zoom), hasPage_(page != nullptr) {
    // The page options are copied because the pointer need not outlive the constructor; hasPage_
    // records whether there were any.
    if (page) page_ = *page;
    result_.Folder = destination_ + "/" + name_;
}

void TZoomRenderSink::TargetBegin(int width, int height) {
    result_.Width = width;
    result_.Height = height;
    // When Begin fails, begun_ stays false and TargetRow drops every row; the failure shows up in
    // TargetEnd through pyramid_.Failed().
    begun_ = pyramid_.Begin(result_.Folder, name_, width, height, zoom_);
}

void TZoomRenderSink::TargetRow(const std::uint8_t* bgr) {
    if (begun_) pyramid_.AddRow(bgr);
}

void TZoomRenderSink::TargetEnd(bool complete) {
    // Finish comes first so that its waiting and worker shutdown also run for an incomplete
    // render.
    const bool made = pyramid_.Finish() && complete;
    result_.TilesSaved = pyramid_.TilesSaved();
    result_.TilesSkipped = pyramid_.TilesSkipped();
    // An incomplete render that the pyramid did not fail counts as stopped.
    result_.Stopped = pyramid_.Stopped() || (!complete && !pyramid_.Failed());
    if (!made) {
        // The pyramid's own error wins; a complete render that made nothing was stopped and gets
        // no message.
        result_.Error = pyramid_.Failed() ? pyramid_.Error() : complete ? std::string() : "the render did not complete";
        return;
    }
    if (hasPage_) {
        std::string why;
        result_.Page = WriteZoomPage(result_.Folder, name_, result_.Width, result_.Height, zoom_, page_, why);
        if (!why.empty()) result_.Error = why;
    }
    result_.Made = true;
}

} // namespace tess
