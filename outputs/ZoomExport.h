// One picture, or every picture of a folder, made into a zoomable pyramid with its page:
// what the batch window's multiresolution page and `tessarion-cli zoom` run.
#pragma once

#include "engine/draw/TargetRows.h"
#include "imaging/ImageOptions.h"
#include "outputs/ZoomPages.h"
#include "outputs/ZoomPyramid.h"

#include <string>
#include <vector>

namespace tess {

// The files a source stands for: an existing picture file alone, or the files of a folder
// whose extension is one the batch window lists (sorted by name). Empty for anything else.
std::vector<std::string> ZoomSourceFiles(const std::string& source);
// Whether a pyramid is made of a listed file (JPEG, BMP, PNG and TIFF by their extension).
bool ZoomPyramidExtension(const std::string& fileName);
// The file name without folder and extension: the pyramid's name.
std::string ZoomName(const std::string& fileName);

struct TZoomResult {
    bool Made = false;     // pyramid complete (and the page written when asked)
    bool Stopped = false;
    bool Skipped = false;  // not a pyramid picture, or its size cannot be read
    std::string Folder;    // {destination}/{name}
    std::string Page;      // the viewer page, when written
    std::string Error;     // why it was not made (or why the page is incomplete)
    int Width = 0, Height = 0, TilesSaved = 0, TilesSkipped = 0;
};

// The pyramid of one file in {destination}/{name}/ (and its page when `page` is given), read
// row by row where the format allows.
TZoomResult MakeZoomForFile(const std::string& fileName, const std::string& destination, const TZoomOptions& zoom,
                            const TZoomPageOptions* page, const TImageIoOptions& io = {});

} // namespace tess

namespace tess {

// The pyramid of a mosaic made while the render assembles it: the render hands every row
// of its target here (set as the render context's TargetRows), nothing is read back.
class TZoomRenderSink final : public ITargetRowSink {
public:
    // The pyramid goes to {destination}/{name}/ with its page when `page` is given.
    TZoomRenderSink(std::string destination, std::string name, const TZoomOptions& zoom,
                    const TZoomPageOptions* page);
    void TargetBegin(int width, int height) override;
    void TargetRow(const std::uint8_t* bgr) override;
    void TargetEnd(bool complete) override;

    // After the render: the pyramid's outcome (Made false when the render did not complete).
    const TZoomResult& Result() const { return result_; }

private:
    std::string destination_, name_;
    TZoomOptions zoom_;
    bool hasPage_ = false;
    TZoomPageOptions page_;
    TZoomPyramid pyramid_;
    bool begun_ = false;
    TZoomResult result_;
};

} // namespace tess
