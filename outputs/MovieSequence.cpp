/*
 * Renders a movie sequence: Run gives an IMovieFrameRenderer one job per listed picture, each with
 * that frame's drifted gap and rotation, and either collects the JPEG frames or reads each frame's
 * bitmap back into a TAviWriter. TMosaicFrameRenderer renders a job as a fresh TMosaic set up by
 * its callback and can refit its filling grid to the picture first. Stops cross threads in two
 * hops: TMovieSequence::Stop reaches the renderer held in renderer_ while Run is active, and the
 * renderer reaches the mosaic it holds under mutex_. The free functions read the window's size and
 * rate texts, name frames and movie files, and check settings.
 */
#include "outputs/MovieSequence.h"

#include "base/Log.h"
#include "base/WorkFolder.h"
#include "engine/library/U_ImageL.h"
#include "engine/RenderContext.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "imaging/Resize.h"
#include "patterns/FillingGrid.h"
#include "patterns/GridEditor.h"
#include "base/Paths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include <unistd.h>

namespace tess {

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The gap control's range.
constexpr int kGapMaximum = 50;

} // namespace

std::string MovieJpegFrameName(const std::string& folder, const std::string& firstSource, int index,
                               const std::string& source) {
    char number[16];
    // Zero-padded to five digits: index 7 gives "00007", larger indexes simply get more digits.
    std::snprintf(number, sizeof number, "%05d", index);
    return WithSlash(folder) + "video_mos_" + FileNameOf(firstSource) + "_" + number + "_" + FileNameOf(source) +
           ".jpg";
}

std::string FreeMovieName(const std::string& wanted) {
    std::error_code ec;
    // symlink_status makes a dangling link count as taken.
    if (!fs::exists(fs::symlink_status(wanted, ec))) return wanted;
    const fs::path p(wanted);
    const std::string ext = p.extension().string();
    // The stem keeps any folder: "out/movie.avi" gives the stem "out/movie" and the first
    // candidate "out/movie0.avi".
    const std::string stem = wanted.substr(0, wanted.size() - ext.size());
    for (int k = 0; k <= 20000; ++k) {
        const std::string name = stem + std::to_string(k) + ext;
        if (!fs::exists(fs::symlink_status(name, ec))) return name;
    }
    return {};
}

void FrameSizeFromText(const std::string& text, int& width, int& height) {
    // The defaults are set first so every early return leaves 1920 x 1080.
    width = 1920, height = 1080;
    int w = 0, h = 0;
    const auto blank = text.find(' ');
    const auto x = text.find(" x ");
    if (blank == std::string::npos || x == std::string::npos) return;
    try {
        std::size_t used = 0;
        w = std::stoi(text.substr(0, blank), &used);
        // The width must fill everything before the first blank: "640px x 480" reads 3 of 5
        // characters and is refused.
        if (used != blank) return;
        h = std::stoi(text.substr(x + 3));
    } catch (...) {
        return;
    }
    // Sizes outside 1..16384 leave the defaults in place.
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384) width = w, height = h;
}

double FrameRateFromText(const std::string& text) {
    const std::string head = text.substr(0, text.find(' '));
    // Digits and one "." only: the C locale's reading, whatever the user's locale.
    double value = 0, scale = 0;
    bool digits = false;
    // "29.97" is read as 29, then 0.9 and 0.07 with the scale dropping tenfold; a second "." or
    // any other character returns 25, and so does "0".
    for (const char c : head) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0) value = value * 10 + (c - '0');
            else value += (c - '0') * scale, scale /= 10;
        } else if (c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            return 25;
        }
    }
    return digits && value > 0 ? value : 25;
}

void DriftForFrame(int gap0, int rotation0, int gapStep, int rotationStep, int index, int gapMaximum,
                   int rotationMaximum, int& gap, int& rotation) {
    // The controls take each step in turn: the gap stops at its ends, the rotation wraps.
    gap = gap0;
    rotation = rotation0;
    // The loop runs index + 1 times, so frame 0 already takes one step. With gap 48, step 2 and
    // maximum 50 frame 0 gets 50 and later frames stay there; rotation 350 with step 20 and
    // maximum 360 gives 10. A negative remainder is clamped to 0, and a maximum of 0 keeps the
    // rotation at 0.
    for (int i = 0; i <= index; ++i) {
        gap = std::clamp(gap + gapStep, 0, gapMaximum);
        rotation = rotationMaximum > 0 ? (rotation + rotationStep) % rotationMaximum : rotation + rotationStep;
        rotation = std::clamp(rotation, 0, std::max(0, rotationMaximum));
    }
}

bool FitGridToPicture(TFillingGrid& grid, const std::string& picture, int prefill) {
    TFastDIB image;
    // The grid is cleared only after the picture has been read, so a failed read leaves it as it
    // was.
    if (!TryReadImage(picture, image) || image.Empty()) return false;
    grid.Clear();
    TGridEditorModel model(grid);
    model.DivideByEdges(image, std::clamp(prefill, 2, kMaxCellSpan));
    return true;
}

void UseFrameGrid(TMosaic& m, const TFillingGrid* grid) {
    // A null grid, or one with no merged cells, turns the flag off; the pattern layout and
    // uncached pictures are only switched on, never off, so the configured values stay otherwise.
    m.UseDifferentCellSizes = grid && grid->HasMergedCells();
    // Cells of different sizes are laid out by the pattern layout, and their pictures are not
    // cached (a cached picture has one cell's size).
    if (m.UseDifferentCellSizes) {
        m.CellType = 1;
        m.DisableImageCaching = true;
    }
}

std::string CheckMovieSettings(const TMovieSettings& s, std::size_t cellImages, std::int64_t mosaicWidth,
                               std::int64_t mosaicHeight) {
    // The order sets which message is shown first: missing cell images hide every other problem.
    // The size limits are inclusive, so exactly 3900 x 2500 passes.
    if (cellImages == 0) return kMovieNoCellImages;
    if (s.Frames.empty()) return kMovieSelectSources;
    if (!s.AviOutput && s.JpegFolder.empty()) return kMovieSelectFolder;
    if (s.AviOutput && s.AviFile.empty()) return kMovieSelectAvi;
    if (mosaicWidth > kMovieMaxWidth || mosaicHeight > kMovieMaxHeight) return kMovieTooLarge;
    return {};
}

void TMovieSequence::Stop() {
    // The flag is set before forwarding so the loop in Run ends after its current frame even when
    // no renderer is registered.
    stop_.store(true);
    if (IMovieFrameRenderer* r = renderer_.load()) r->Stop();
}

TMovieResult TMovieSequence::Run(const TMovieSettings& s, IMovieFrameRenderer& renderer) {
    TMovieResult result;
    const auto started = std::chrono::steady_clock::now();
    // Both stops are cleared so a stop from before this run is forgotten, and the renderer is
    // published so Stop from another thread can reach it.
    stop_.store(false);
    renderer.Reset();
    renderer_.store(&renderer);
    const int n = int(s.Frames.size());

    // The output folder is made; JPEG frames of an earlier run of the same list go first; the
    // engine's memory of the previous frame is forgotten.
    std::error_code ec;
    // For an AVI the folder is the movie file's parent; a bare file name gives an empty folder and
    // nothing is created.
    const std::string folder = s.AviOutput ? fs::path(s.AviFile).parent_path().string() : s.JpegFolder;
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (!s.AviOutput)
        for (int i = 0; i < n; ++i) fs::remove(MovieJpegFrameName(s.JpegFolder, s.Frames[0], i, s.Frames[std::size_t(i)]), ec);
    const std::string memory = MovieFramePath();
    if (!memory.empty()) fs::remove(memory, ec);

    std::unique_ptr<TAviWriter> writer;
    std::string frameBitmap = s.FrameBitmap;
    if (s.AviOutput) {
        if (frameBitmap.empty()) {
            const std::string folder = PrivateCacheFolder();
            // The process id keeps two running processes apart; without a private cache folder the
            // bitmap goes to one fixed name in the work folder.
            frameBitmap = folder.empty() ? WorkFolder() + "Out/avi.bmp"
                                         : folder + "movie-frame-" + std::to_string(::getpid()) + ".bmp";
        }
        fs::create_directories(fs::path(frameBitmap).parent_path(), ec);
        writer = std::make_unique<TAviWriter>();
        writer->Width = s.Width;
        writer->Height = s.Height;
        writer->SetFrameRate(s.Rate);
        writer->FileName = FreeMovieName(s.AviFile);
        writer->Stretch = true;
        // Any failure while opening the movie, including no free name, returns before a frame is
        // rendered, and renderer_ is cleared so a later Stop cannot reach this renderer.
        try {
            if (writer->FileName.empty()) throw TAviError("Unable to write output file");
            if (!s.WavFile.empty()) writer->SetWavFileName(s.WavFile);
            if (PrepareWriter) PrepareWriter(*writer);
            writer->ClearStreams();
            writer->OpenVideo();
        } catch (const std::exception& e) {
            result.Error = e.what();
            renderer_.store(nullptr);
            return result;
        }
        result.Output = writer->FileName;
    } else {
        result.Output = WithSlash(s.JpegFolder);
    }

    // Each frame's drift is computed from these starting values, not from the previous frame, and
    // they are put back after the loop.
    const int gap0 = renderer.Gap(), rotation0 = renderer.Rotation();
    for (int i = 0; i < n && !stop_.load(); ++i) {
        const auto frameStart = std::chrono::steady_clock::now();
        int gap = gap0, rotation = rotation0;
        DriftForFrame(gap0, rotation0, s.GapStep, s.RotationStep, i, kGapMaximum, renderer.RotationMaximum(), gap,
                      rotation);
        renderer.SetGapAndRotation(gap, rotation);

        TMovieFrameJob job;
        job.Index = i;
        job.Source = s.Frames[std::size_t(i)];
        job.Target = s.AviOutput ? frameBitmap : MovieJpegFrameName(s.JpegFolder, s.Frames[0], i, job.Source);
        job.Gap = gap;
        job.Rotation = rotation;
        job.Fast = s.FastRender;
        job.Autoresize = s.Autoresize;
        job.AutoresizePrefill = s.AutoresizePrefill;
        job.Video = s.Video;
        // The bitmap is removed before each render for the same reason as the stale JPEG frames:
        // its existence afterwards proves this frame wrote it.
        if (s.AviOutput) fs::remove(frameBitmap, ec);
        if (OnProgress) OnProgress(i, n, 0);
        const int reached = renderer.RenderFrame(job);
        // A frame that did not finish ends the sequence; what was made so far is kept. One
        // that failed (a full disk) fails the sequence; only a stop is a stop.
        if ((reached != 100 && reached != 1) || !fs::exists(job.Target, ec)) {
            // A reason from the renderer fails the sequence; a finished render with no file and no
            // stop gets a made-up reason; anything else, such as reaching 37 with no reason,
            // counts as stopped.
            std::string why = renderer.FrameError();
            if (why.empty() && !stop_.load() && reached == 100) why = "the frame " + job.Target + " was not written";
            if (why.empty()) result.Stopped = true;
            else result.Error = job.Source + ": " + why;
            break;
        }
        ++result.FramesRendered;
        if (s.AviOutput) {
            // A frame that cannot be read back or added is left out; the movie goes on.
            try {
                TFastDIB frame;
                std::string why;
                if (!TryReadImage(frameBitmap, frame, &why)) throw std::runtime_error(why);
                // A frame of another size is resampled with a triangle filter into a 24-bit
                // picture of the movie size.
                if (frame.Width() != s.Width || frame.Height() != s.Height) {
                    TFastDIB sized(s.Width, s.Height, 24);
                    Resample(frame, sized, kFilterTriangle);
                    frame = std::move(sized);
                }
                writer->AddFrame(frame);
            } catch (const std::exception& e) {
                // A skipped frame still counted as rendered, so FramesWritten can be lower than
                // FramesRendered.
                LogError("Movie frame", job.Source + ": " + e.what());
            }
        } else {
            result.JpegFiles.push_back(job.Target);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
        if (OnFrameDone) OnFrameDone(i, n, seconds);
    }
    // A stop that arrives during the last frame still marks the result as stopped even though that
    // frame finished.
    if (stop_.load()) result.Stopped = true;
    renderer.SetGapAndRotation(gap0, rotation0);
    // Progress is reported as complete even when the loop ended early.
    if (OnProgress) OnProgress(n, n, 100);
    if (!memory.empty()) fs::remove(memory, ec);

    if (writer) {
        result.FramesWritten = writer->FramesWritten();
        fs::remove(frameBitmap, ec);
        // With no frames the video is neither closed nor saved, and an error is set only when
        // nothing else explains the empty movie.
        if (writer->FramesWritten() == 0) {
            // Nothing to play: no file rather than an empty movie.
            result.Output.clear();
            if (!result.Stopped && result.Error.empty()) result.Error = "Unable to write output file";
        } else {
            try {
                // A failure while closing is ignored; only SaveMovie's failure fails the result,
                // and its audio message is kept either way.
                writer->CloseVideo();
            } catch (const std::exception&) {
            }
            try {
                writer->SaveMovie();
                result.AudioMessage = writer->AudioMessage();
            } catch (const std::exception& e) {
                result.Error = e.what();
                result.AudioMessage = writer->AudioMessage();
                result.Output.clear();
            }
        }
    } else {
        result.FramesWritten = int(result.JpegFiles.size());
    }
    renderer_.store(nullptr);
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

int TMosaicFrameRenderer::RenderFrame(const TMovieFrameJob& job) {
    error_.clear();
    if (stop_.load()) return 0;
    std::error_code ec;
    // The grid is refitted only when autoresize is on, a grid was given and the picture exists;
    // the refit changes the shared grid, and a picture that cannot be read leaves the previous
    // frame's grid in use.
    if (grid_ && job.Autoresize && fs::exists(job.Source, ec)) FitGridToPicture(*grid_, job.Source, job.AutoresizePrefill);
    TMosaic mosaic(grid_);
    if (configure_) configure_(mosaic);
    // This follows configure_ so the layout that merged cells need overrides the configured cell
    // type.
    UseFrameGrid(mosaic, grid_);
    mosaic.SourceImageFileName = job.Source;
    mosaic.TargetImageFileName = job.Target;
    // The main window's rules for the gap and rotation: either one lays cells out by a pattern.
    TEngineOptions& o = mosaic.Context().Options;
    o.PatternErode = job.Gap;
    o.RotationAngle = job.Rotation;
    if (job.Gap > 0 || job.Rotation != 0) mosaic.CellType = 1;
    o.AutoresizeVideoCells = job.Autoresize;
    // Fast rendering is used only when it is asked for and there are at least 101 cell images.
    mosaic.FastRender = job.Fast && mosaic.CellImageFiles.size() >= 101;
    mosaic.VideoRendering = true;
    mosaic.UseVideoThreshold = job.Video.UseThreshold;
    mosaic.VideoMinChangeCellInterval = job.Video.MinChangeCellInterval;
    mosaic.VideoMinChangeCellChange = job.Video.MinChangeCellChange;
    mosaic.VideoMaxChangeCellChange = job.Video.MaxChangeCellChange;
    mosaic.VideoLock = job.Video.MinChangeAtMaximum;
    mosaic.VideoCellImageSequence = job.Video.CellImageSequence;
    mosaic.VideoCellImageSequenceFirst = job.Video.CellImageSequenceFirst;
    mosaic.Context().Movie.LaterFrame = job.Index > 0;

    int reached = 0;
    // The callback runs on the rendering thread and is how RequestStop takes effect: the flag is
    // turned into a stop at the next progress report. It captures reached by reference, which is
    // valid because the mosaic ends with this call.
    mosaic.FOnProgress = [&](TMosaic&, int position, bool& stop) {
        if (stop_.load()) stop = true;
        reached = position;
        if (OnProgress) OnProgress(position);
    };
    {
        // Publishing running_ and checking stop_ under the same lock that Stop() takes means a
        // stop either finds this mosaic or is seen here, so none falls between the two.
        std::lock_guard lock(mutex_);
        running_ = &mosaic;
        if (stop_.load()) mosaic.Stop();
    }
    try {
        mosaic.Execute();
    } catch (const std::exception& e) {
        LogError("Movie frame", job.Source + ": " + e.what());
        // An exception counts as progress 0, and a reason is kept only when no stop was asked for,
        // so Run treats a stopped frame as stopped, not failed.
        reached = 0;
        if (!mosaic.StopRequested()) error_ = e.what();
    }
    {
        std::lock_guard lock(mutex_);
        running_ = nullptr;
    }
    // Any stopped render reports 0, whatever position it had reached.
    return mosaic.StopRequested() ? 0 : reached;
}

void TMosaicFrameRenderer::Stop() {
    std::lock_guard lock(mutex_);
    stop_.store(true);
    if (running_) running_->Stop();
}

} // namespace tess
