// A movie sequence: one mosaic per picture of a list, with the same cell images and settings,
// collected as numbered JPEG files in a folder or as an AVI file with an optional sound track.
// Between frames the engine keeps a cell's image where its part of the picture changes little,
// and the cell gap and rotation may drift by a step per frame.
//
// Who renders a frame is a small interface: the movie window renders through the main window
// (its controls and its Render command), the command line through a mosaic it fills from its
// flags, and tests through either.
#pragma once

#include "outputs/AviWriter.h"
#include "engine/VideoSettings.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tess {

class TFillingGrid;
class TMosaic;

// The prefill size "Autoresize cell size based on source image" starts a frame's grid with
// when none is chosen in the grid editor.
inline constexpr int kAutoresizePrefill = 8;

// The messages of the movie window's checks.
inline constexpr const char* kMovieSelectDefinition = "Please select mosaic or template definition";
inline constexpr const char* kMovieNoCellImages =
    "Please select other mosaic or template definition, there are not defined cell images";
inline constexpr const char* kMovieSelectSources = "Please select source images";
inline constexpr const char* kMovieSelectFolder = "Please select destination directory";
inline constexpr const char* kMovieSelectAvi = "Please select destination AVI file";
inline constexpr const char* kMovieTooLarge =
    "Please decrease size of mosaic, you can't render mosaic sequence greater than 3900x2500 pixels";
// A frame's mosaic may be at most this large.
inline constexpr int kMovieMaxWidth = 3900, kMovieMaxHeight = 2500;

// One frame for the renderer.
struct TMovieFrameJob {
    int Index = 0;           // from 0
    std::string Source;      // the frame's picture
    std::string Target;      // where the mosaic is written (a JPEG frame, or the AVI's bitmap)
    int Gap = 0;             // the cell gap (pattern erode) of this frame
    int Rotation = 0;        // the cell rotation of this frame
    bool Fast = true;        // "Fast render mode"
    bool Autoresize = false; // "Autoresize cell size based on source image"
    int AutoresizePrefill = kAutoresizePrefill;
    TVideoSettings Video;    // the engine's video properties
};

struct TMovieSettings;

class IMovieFrameRenderer {
public:
    virtual ~IMovieFrameRenderer() = default;
    // The cell gap and rotation the sequence starts from (put back at its end), and the
    // rotation control's maximum (the rotation wraps at it).
    virtual int Gap() const = 0;
    virtual int Rotation() const = 0;
    virtual int RotationMaximum() const { return 360; }
    virtual void SetGapAndRotation(int gap, int rotation) = 0;
    // Renders one frame; returns the render's last progress position (100 when it finished,
    // 1 when there was nothing to do; anything else means it stopped or failed).
    virtual int RenderFrame(const TMovieFrameJob& job) = 0;
    // Why the last frame failed (its picture could not be read or written), empty when it
    // finished or was stopped: the sequence then fails rather than passing for stopped.
    virtual std::string FrameError() const { return {}; }
    // Asks a running frame to stop (from any thread).
    virtual void Stop() = 0;
    // A new sequence starts: an earlier stop no longer holds.
    virtual void Reset() {}

    // The movie window's steps around a sequence, on the window thread: Begin before the
    // worker starts (a message refuses the start), Pump while it runs (shows what the worker
    // reported), End after it.
    virtual std::string Begin(const TMovieSettings& settings) { (void)settings; return {}; }
    virtual void Pump() {}
    virtual void End() {}

    // Each frame's position 0..100 while it renders (from the rendering thread).
    std::function<void(int position)> OnProgress;
};

// Everything a sequence needs besides its renderer.
struct TMovieSettings {
    std::vector<std::string> Frames;
    bool AviOutput = false;
    std::string JpegFolder;  // JPEG frames go here
    std::string AviFile;     // the movie's name (a free one is chosen when it is taken)
    std::string WavFile;     // optional sound track
    int Width = 1920, Height = 1080;
    TFrameRate Rate{25, 1};
    bool FastRender = true;
    bool Autoresize = false;
    int AutoresizePrefill = kAutoresizePrefill; // the grid's starting square size
    int GapStep = 0;         // added to the gap for every frame
    int RotationStep = 0;    // added to the rotation for every frame
    TVideoSettings Video;
    // Where an AVI frame's mosaic is written before it is read back (default: a name of this
    // process in the private cache folder, so two sequences never share it).
    std::string FrameBitmap;
};

struct TMovieResult {
    bool Stopped = false;       // the user stopped it, or a frame did not finish
    std::string Error;          // why the movie could not be written (empty when it was)
    std::string AudioMessage;   // why the sound track was left out
    std::string Output;         // the AVI file written, or the JPEG folder
    std::vector<std::string> JpegFiles;
    int FramesRendered = 0;
    int FramesWritten = 0;      // frames in the AVI (frames that could not be read are skipped)
    double Seconds = 0;
};

// The numbered name of a JPEG frame: "{folder}video_mos_{first}_{i:05}_{source}.jpg", with the
// file names (no folders) of the list's first picture and this frame's picture.
std::string MovieJpegFrameName(const std::string& folder, const std::string& firstSource, int index,
                               const std::string& source);
// The movie's name when `wanted` is free, else the first free one of "{stem}0{ext}" ...
// "{stem}20000{ext}" (the extension stays last). Empty when none is free.
std::string FreeMovieName(const std::string& wanted);
// A frame size item ("640 x 480 pixels"): the number before the first blank and the one after
// " x "; 1920 x 1080 when it does not read.
void FrameSizeFromText(const std::string& text, int& width, int& height);
// A frame rate item ("29.97", "25 fps"): the text up to its first blank with "." as decimal
// separator; 25 when it does not read or is 0.
double FrameRateFromText(const std::string& text);
// The gap and rotation of frame `index` (from 0) from the starting values and steps: the gap
// grows by its step per frame and stays within 0..gapMaximum; the rotation grows by its step
// modulo the rotation maximum.
void DriftForFrame(int gap0, int rotation0, int gapStep, int rotationStep, int index, int gapMaximum,
                   int rotationMaximum, int& gap, int& rotation);
// "Autoresize cell size based on source image": the grid is cleared, merged into squares of
// `prefill` units and cut again wherever the picture shows detail, so cells are small on
// edges and large on plain areas. False (grid unchanged) when the picture cannot be read.
bool FitGridToPicture(TFillingGrid& grid, const std::string& picture, int prefill = kAutoresizePrefill);
// The filling grid's part of a frame's mosaic: the grid the frame is laid out by, whether
// its cells differ in size, and the pattern layout that merged cells need.
void UseFrameGrid(TMosaic& mosaic, const TFillingGrid* grid);

// The checks of a start that need no window; the first message that applies, or empty.
std::string CheckMovieSettings(const TMovieSettings& s, std::size_t cellImages, std::int64_t mosaicWidth,
                               std::int64_t mosaicHeight);

class TMovieSequence {
public:
    // frame (from 0) of frames is rendering; position is the render's 0..100.
    std::function<void(int frame, int frames, int position)> OnProgress;
    // A frame is done (written, or skipped with a reason in the log).
    std::function<void(int frame, int frames, double seconds)> OnFrameDone;

    // Runs the whole sequence (the caller's thread). Stop() may come from any thread once it
    // runs; a stop from before it began is forgotten.
    TMovieResult Run(const TMovieSettings& settings, IMovieFrameRenderer& renderer);
    void Stop();
    // Only marks the stop (safe in a signal handler); the sequence ends after its frame.
    void RequestStop() { stop_.store(true); }
    bool StopRequested() const { return stop_.load(); }

    // The movie writer (tests lower its RIFF part size).
    std::function<void(TAviWriter&)> PrepareWriter;

private:
    std::atomic<bool> stop_{false};
    std::atomic<IMovieFrameRenderer*> renderer_{nullptr};
};

// The renderer of the command line and of tests: each frame is a new mosaic filled by
// `configure` (the settings every frame shares), then given the frame's source, target, gap,
// rotation and video properties.
class TMosaicFrameRenderer final : public IMovieFrameRenderer {
public:
    // `grid`, when given, is the filling grid every frame is laid out by (as large as the
    // mosaic's cell counts); autoresized frames change it.
    explicit TMosaicFrameRenderer(std::function<void(TMosaic&)> configure, int gap = 0, int rotation = 0,
                                  TFillingGrid* grid = nullptr)
        : configure_(std::move(configure)), gap_(gap), rotation_(rotation), grid_(grid) {}
    int Gap() const override { return gap_; }
    int Rotation() const override { return rotation_; }
    void SetGapAndRotation(int gap, int rotation) override { gap_ = gap, rotation_ = rotation; }
    int RenderFrame(const TMovieFrameJob& job) override;
    std::string FrameError() const override { return error_; }
    void Stop() override;
    void Reset() override { stop_.store(false); }
    // Only marks the stop (safe in a signal handler): the frame stops at its next progress
    // report.
    void RequestStop() { stop_.store(true); }

private:
    std::function<void(TMosaic&)> configure_;
    int gap_, rotation_;
    TFillingGrid* grid_;
    std::mutex mutex_;
    TMosaic* running_ = nullptr; // the frame's mosaic while it renders, under mutex_
    std::atomic<bool> stop_{false};
    std::string error_; // why the last frame failed (rendering thread)
};

} // namespace tess
