/*
 * Implements the `zoom` command, which cuts existing pictures into tile pyramids, and the --zoom
 * options, which make a render build its pyramid from its own output rows. RunZoom checks the
 * options, makes the destination folder, calls MakeZoomForFile for each source picture in turn and
 * turns each result into output lines and an exit status. For a render, DeclareRenderZoomOptions
 * adds the options, and StartRenderZoom attaches a sink to the mosaic's context before rendering.
 * RenderZoomProblem and PrintRenderZoom read the sink's result afterwards. An interrupt signal
 * sets gZoomStop, which the pyramid code is given as its stop flag.
 */
#include "CmdZoom.h"
#include "base/Translate.h"
#include "CliLanguage.h"

#include "Args.h"

#include "base/Log.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "outputs/ZoomExport.h"
#include "base/SignalScope.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tess::cli {

namespace {

// Written by the signal handler and read by the loop in RunZoom and by the pyramid code through
// TZoomOptions::Stop; it is atomic so that the handler's write is seen by the code doing the work.
std::atomic<bool> gZoomStop{false};

// C linkage gives the handler the form that signal installation expects. The handler does nothing
// but store to the flag.
extern "C" void OnZoomInterrupt(int) { gZoomStop.store(true); }

} // namespace

int RunZoom(int argc, char** argv) {
    std::string source, out, format = "deepzoom", viewSize = "700x500";
    int tile = 256, quality = 95, threads = 0;
    bool png = false, overwrite = false, noPage = false, verbose = false;
    TCommandLine cli("zoom", "IMAGE|DIR --out DIR [--format deepzoom|openzoom] [--tile T] [--png|--quality Q]",
                     "Cuts a picture (JPEG, PNG, BMP or TIFF), or every such picture of a folder, into a zoomable "
                     "tile pyramid with a viewer page: DIR/NAME/index.htm, DIR/NAME/NAME_files/LEVEL/COL_ROW.jpg. "
                     "JPEG and PNG pictures are read row by row, so memory stays small whatever their size.");
    cli.Positional("SOURCE", source, "a picture, or a folder of pictures")->required();
    cli.Option("--out", out, "DIR", "the folder the pyramids go into (made when missing)", "a folder")->required();
    cli.Option("--format", format, "FORMAT", "deepzoom (default) or openzoom", "deepzoom or openzoom")
        ->check(CLI::IsMember({"deepzoom", "openzoom"}));
    cli.Option("--tile", tile, "T", "tile size in pixels (64..512, default 256)", "a value")->check(WholeNumber(64, 512));
    cli.Option("--quality", quality, "Q", "JPEG tile quality (default 95)", "a value")->check(WholeNumber(1, 100));
    cli.Flag("--png", png, "PNG tiles instead of JPEG");
    cli.Flag("--overwrite", overwrite, "replace tiles that exist (else they are kept)");
    cli.Flag("--no-page", noPage, "write only the pyramid, no viewer page");
    cli.Option("--view-size", viewSize, "SIZE", "the OpenZoom page's view: 400x300 ... 900x700 or fullscreen", "a size")
        ->check(CLI::IsMember(ZoomViewSizes()));
    cli.Option("--threads", threads, "N", "tile encoding threads (0 = one per core, 1 = none; with two or more, one more reads the picture ahead)", "a value")
        ->check(WholeNumber(0, 256));
    cli.Flag("--verbose,-v", verbose, "print a line for every tile");
    if (auto status = cli.Parse(argc, argv)) return *status;

    std::error_code ec;
    // exists is called with an error_code, so a path that cannot be checked counts as missing
    // instead of throwing.
    if (!std::filesystem::exists(source, ec)) return cli.UsageError("no such picture or folder: " + source);
    // A destination folder that is missing is made, as a render's target folder is.
    if (!std::filesystem::is_directory(out, ec)) {
        std::filesystem::create_directories(out, ec);
        if (ec) return cli.Failure("the destination folder " + out + " cannot be made: " + ec.message());
    }
    // A source that exists but holds no usable picture fails here, before anything is written.
    const std::vector<std::string> files = ZoomSourceFiles(source);
    if (files.empty()) return cli.Failure("no pictures in " + source);

    TZoomOptions zoom;
    zoom.Format = format == "openzoom" ? TZoomFormat::OpenZoom : TZoomFormat::DeepZoom;
    zoom.TileSize = tile;
    zoom.Png = png;
    zoom.Quality = quality;
    zoom.Overwrite = overwrite;
    zoom.Threads = threads;
    zoom.Stop = &gZoomStop;
    if (verbose) zoom.Log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    TZoomPageOptions page;
    // --view-size was checked against this same list, so a matching index is found.
    for (std::size_t i = 0; i < ZoomViewSizes().size(); ++i)
        if (ZoomViewSizes()[i] == viewSize) page.ViewSize = int(i);

    // The handler is installed only for the loop. A stop ends the loop after the current file, and
    // the status becomes kExitStopped even if earlier files failed.
    TStopSignalScope stopSignals(OnZoomInterrupt);
    int status = kExitDone, made = 0;
    for (const std::string& file : files) {
        const TZoomResult r = MakeZoomForFile(file, out, zoom, noPage ? nullptr : &page);
        if (r.Stopped || gZoomStop) {
            status = kExitStopped;
            break;
        }
        if (r.Skipped) {
            // A skipped picture is an error only when it is the only source; unusable files in a
            // folder are passed over silently.
            if (files.size() == 1) {
                status = cli.Failure("no pyramid is made of " + file + " (JPEG, PNG, BMP or TIFF with a readable size)");
            }
            continue;
        }
        if (!r.Made) {
            Complain("zoom", TranslateMessage(r.Error));
            status = kExitFailed;
            continue;
        }
        ++made;
        // A page that could not be written fails the command, though the pyramid is there.
        if (!r.Error.empty()) {
            Complain("zoom", TranslateMessage(r.Error));
            status = kExitFailed;
        }
        // Prints the viewer page path, or the pyramid folder when --no-page was given, on stdout,
        // one line per pyramid made.
        std::printf("%s\n", r.Page.empty() ? r.Folder.c_str() : r.Page.c_str());
        if (verbose)
            std::fprintf(stderr, "%s\n",
                         Translated("%s: %d x %d, %d tiles written, %d kept", file.c_str(), r.Width, r.Height,
                                    r.TilesSaved, r.TilesSkipped)
                             .c_str());
    }
    if (status == kExitStopped) std::fprintf(stderr, "%s\n", TranslateMessage("Stopped").c_str());
    return status;
}

void DeclareRenderZoomOptions(TCommandLine& cli, TRenderZoomArguments& a) {
    cli.Option("--zoom", a.Dir, "DIR",
               "also cut the mosaic into a zoomable tile pyramid with its viewer page in DIR/NAME/, from the "
               "render's own rows",
               "a folder");
    cli.Option("--zoom-format", a.Format, "FORMAT", "the pyramid's format: deepzoom (default) or openzoom",
               "deepzoom or openzoom")
        ->check(CLI::IsMember({"deepzoom", "openzoom"}));
    cli.Flag("--zoom-png", a.Png, "PNG tiles in the pyramid instead of JPEG");
}

// Returns null with `error` untouched when --zoom was not given. It returns null with `error` set
// when the folder cannot be made or no --target is named, so callers tell the cases apart by
// `error`. The context keeps only a raw pointer, so the returned sink must outlive the render.
std::unique_ptr<TZoomRenderSink> StartRenderZoom(const TRenderZoomArguments& a, TMosaic& mosaic, std::string& error) {
    if (a.Dir.empty()) return nullptr;
    std::error_code ec;
    if (!std::filesystem::is_directory(a.Dir, ec)) {
        std::filesystem::create_directories(a.Dir, ec);
        if (ec) {
            error = "the --zoom folder " + a.Dir + " cannot be made: " + ec.message();
            return nullptr;
        }
    }
    if (mosaic.TargetImageFileName.empty()) {
        error = "--zoom needs a --target";
        return nullptr;
    }
    TZoomOptions zoom;
    zoom.Format = a.Format == "openzoom" ? TZoomFormat::OpenZoom : TZoomFormat::DeepZoom;
    zoom.Png = a.Png;
    zoom.Overwrite = true; // the pyramid of this render replaces that of an earlier one
    // Sharing the mosaic's stop flag and thread count makes the pyramid stop with the render and
    // use the same number of threads.
    zoom.Stop = mosaic.StopFlag();
    zoom.Threads = mosaic.Context().Options.Threads;
    const TZoomPageOptions page;
    auto sink = std::make_unique<TZoomRenderSink>(a.Dir, ZoomName(mosaic.TargetImageFileName), zoom, &page);
    mosaic.Context().TargetRows = sink.get();
    return sink;
}

// An empty string means either that --zoom was not given or that the pyramid and its page are
// complete.
std::string RenderZoomProblem(const TZoomRenderSink* sink) {
    if (!sink) return {};
    const TZoomResult& r = sink->Result();
    if (!r.Made)
        return Translated("no zoom pyramid: %s",
                          TranslateMessage(r.Error.empty() ? "the target was not assembled" : r.Error).c_str());
    // A pyramid whose page could not be written is not a finished one either.
    return r.Error.empty() ? std::string() : TranslateMessage(r.Error);
}

// Prints nothing when there is no sink or when no page was written.
void PrintRenderZoom(const TZoomRenderSink* sink) {
    if (sink && !sink->Result().Page.empty()) std::printf("%s\n", sink->Result().Page.c_str());
}

} // namespace tess::cli
