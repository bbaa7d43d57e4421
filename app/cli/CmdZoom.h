#pragma once

#include <memory>
#include <string>

namespace tess {
class TMosaic;
class TZoomRenderSink;
} // namespace tess

namespace tess::cli {

class TCommandLine;

// `zoom IMAGE|DIR --out DIR [--format deepzoom|openzoom] [--tile T] [--png|--quality Q]
// [--overwrite] [--no-page] [--view-size S] [--verbose]`: cuts a picture, or every picture of a
// folder, into a zoomable tile pyramid with its viewer page in DIR/{name}/.
int RunZoom(int argc, char** argv);

// `render … --zoom DIR [--zoom-format F] [--zoom-png]`: the pyramid of the mosaic, made from
// the render's own rows while it assembles the target.
struct TRenderZoomArguments {
    std::string Dir, Format = "deepzoom";
    bool Png = false;
};
void DeclareRenderZoomOptions(TCommandLine& cli, TRenderZoomArguments& a);
// The sink to hand the render (null without --zoom); an error line when it cannot be made.
std::unique_ptr<TZoomRenderSink> StartRenderZoom(const TRenderZoomArguments& a, TMosaic& mosaic, std::string& error);
// After the render: why the pyramid or its page is missing or incomplete (empty when it was
// all written, or without --zoom). A render is not finished while this says anything.
std::string RenderZoomProblem(const TZoomRenderSink* sink);
// After a finished render: prints the viewer page (nothing without --zoom).
void PrintRenderZoom(const TZoomRenderSink* sink);

} // namespace tess::cli
