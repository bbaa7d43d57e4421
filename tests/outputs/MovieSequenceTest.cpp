/*
 * Tests the movie sequence step by step: gap and rotation drift per frame, settings read from
 * their texts, free movie names, the start checks and the frame list commands. It then makes full
 * runs of TMovieSequence. FakeRenderer records every job and the frame it draws, saves a JPEG or a
 * bitmap depending on the target's extension, and can call Stop on the running sequence part way
 * through a frame. AVI output is checked through its RIFF chunks, and its decoded pixels are
 * compared only when ffmpeg is present.
 */
#include "outputs/MovieFrameList.h"
#include "outputs/MovieSequence.h"

#include "engine/MosaicProperties.h"
#include "engine/U_MosaicComp.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tess {
namespace {

using namespace movietest;
namespace fs = std::filesystem;

TEST(MovieSequence, GapAndRotationDriftPerFrame) {
    struct Case {
        int gap0, rotation0, gapStep, rotationStep, index, gap, rotation;
    };
    // Frame index i gets start + step*(i+1), with the gap held in 0..50 and the rotation wrapped
    // at 360 and never below 0. For example 10-2*3=4, 48+2*4=56 held to 50, 350+20=370 wrapped to
    // 10, and 10-20=-10 held to 0.
    for (const Case& c : {Case{10, 0, -2, 0, 0, 8, 0}, Case{10, 0, -2, 0, 1, 6, 0}, Case{10, 0, -2, 0, 2, 4, 0},
                          Case{3, 0, -2, 0, 5, 0, 0},       // the gap stops at 0
                          Case{48, 0, 2, 0, 3, 50, 0},      // and at its maximum
                          Case{0, 350, 0, 20, 0, 0, 10},    // the rotation wraps
                          Case{0, 10, 0, -20, 0, 0, 0}}) {  // and does not go below 0
        int gap = -1, rotation = -1;
        DriftForFrame(c.gap0, c.rotation0, c.gapStep, c.rotationStep, c.index, 50, 360, gap, rotation);
        EXPECT_EQ(gap, c.gap) << c.gap0 << " " << c.gapStep << " frame " << c.index;
        EXPECT_EQ(rotation, c.rotation) << c.rotation0 << " " << c.rotationStep << " frame " << c.index;
    }
}

TEST(MovieSequence, SettingsReadFromTheirTexts) {
    struct SizeCase {
        const char* text;
        int width, height;
    };
    // Text that does not start with two numbers around an "x" falls back to 1920x1080.
    for (const SizeCase& c : {SizeCase{"640 x 480 pixels", 640, 480}, SizeCase{"3840 x 2160 pixels", 3840, 2160},
                              SizeCase{"big", 1920, 1080}, SizeCase{"x x 480", 1920, 1080}, SizeCase{"", 1920, 1080}}) {
        int w = 0, h = 0;
        FrameSizeFromText(c.text, w, h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    struct RateCase {
        const char* text;
        double fps;
    };
    // A leading number is read even with words after it. A comma decimal, zero or no number at all
    // falls back to 25.
    for (const RateCase& c : {RateCase{"29.97", 29.97}, RateCase{"23.976 (film)", 23.976}, RateCase{"25", 25},
                              RateCase{"0", 25}, RateCase{"29,97", 25}, RateCase{"fast", 25}, RateCase{"", 25}})
        EXPECT_DOUBLE_EQ(FrameRateFromText(c.text), c.fps) << c.text;
    // The name is the folder, then "video_mos_", the first picture's file name, the frame index in
    // five digits, the frame's own file name and ".jpg".
    EXPECT_EQ(MovieJpegFrameName("/out", "/a/first.jpg", 3, "/b/x.png"), "/out/video_mos_first.jpg_00003_x.png.jpg");
}

TEST(MovieSequence, TakenMovieNamesKeepTheirExtensionLast) {
    TempDir dir;
    // A taken name gets a counter before its extension: m.avi, then m0.avi, then m1.avi.
    EXPECT_EQ(FreeMovieName(dir / "m.avi"), dir / "m.avi");
    WriteAll(dir / "m.avi", "x");
    EXPECT_EQ(FreeMovieName(dir / "m.avi"), dir / "m0.avi");
    WriteAll(dir / "m0.avi", "x");
    EXPECT_EQ(FreeMovieName(dir / "m.avi"), dir / "m1.avi");
}

TEST(MovieSequence, StartChecks) {
    TMovieSettings s;
    s.Frames = {"a.jpg"};
    s.JpegFolder = "/out";
    // No cell images is reported even when everything else is set.
    EXPECT_EQ(CheckMovieSettings(s, 0, 100, 100), kMovieNoCellImages);
    EXPECT_EQ(CheckMovieSettings(s, 5, 100, 100), "");
    EXPECT_EQ(CheckMovieSettings(s, 5, 3901, 100), kMovieTooLarge);
    // Sizes up to 3900x2500 inclusive pass; one pixel more either way is too large.
    EXPECT_EQ(CheckMovieSettings(s, 5, 3900, 2501), kMovieTooLarge);
    EXPECT_EQ(CheckMovieSettings(s, 5, 3900, 2500), "");
    s.JpegFolder.clear();
    EXPECT_EQ(CheckMovieSettings(s, 5, 100, 100), kMovieSelectFolder);
    s.AviOutput = true;
    EXPECT_EQ(CheckMovieSettings(s, 5, 100, 100), kMovieSelectAvi);
    s.Frames.clear();
    // With AviOutput set and both the frames and the AVI file missing, the missing frames are
    // reported.
    EXPECT_EQ(CheckMovieSettings(s, 5, 100, 100), kMovieSelectSources);
}

TEST(MovieFrameList, ListCommands) {
    TempDir dir;
    for (const char* name : {"b.jpg", "a.PNG", "notes.txt", "sub/c.tif", "sub/deeper/d.JPEG", "sub/e.webp"}) {
        fs::create_directories(fs::path(dir / name).parent_path());
        WriteAll(dir / name, "x");
    }
    TMovieFrameList list;
    // notes.txt and e.webp are not counted, while upper-case extensions such as .PNG and .JPEG
    // are.
    EXPECT_EQ(list.AddFolder(dir.Path()), 4);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items()[0], dir / "a.PNG");
    EXPECT_EQ(list.Items()[3], dir / "sub/deeper/d.JPEG");
    EXPECT_EQ(list.CountText(), "4 frames");
    // "Use the same" tops the chosen picture up to the count asked for.
    list.UseTheSame(1, 3);
    // UseTheSame(1, 3) tops b.jpg up to three copies, taking 4 frames to 6.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(std::count(list.Items().begin(), list.Items().end(), dir / "b.jpg"), 3);
    // Topping a.PNG up to two copies makes 7 frames, and the later Remove(0) takes it back to 6.
    list.UseTheSame(-1, 2); // the first picture
    EXPECT_EQ(std::count(list.Items().begin(), list.Items().end(), dir / "a.PNG"), 2);
    // Copies go in beside their picture, so the list stays sorted.
    EXPECT_TRUE(std::is_sorted(list.Items().begin(), list.Items().end()));
    list.Remove(0);
    // An index past the end removes nothing.
    list.Remove(99); // nothing there
    EXPECT_EQ(list.Count(), 6);
    list.Clear();
    EXPECT_EQ(list.CountText(), "0 frames");
    // The list file's blank lines are dropped and the trailing spaces and CR are trimmed, and the
    // names are added in sorted order.
    WriteAll(dir / "list.txt", "z.jpg\r\n\r\ny.jpg  \n");
    EXPECT_TRUE(list.AddListFile(dir / "list.txt"));
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"y.jpg", "z.jpg"}));
    EXPECT_FALSE(list.AddListFile(dir / "missing.txt"));
}

// A renderer that draws a plain frame of its own and records what it was asked; it can stop
// the sequence while a given frame renders.
class FakeRenderer : public IMovieFrameRenderer {
public:
    explicit FakeRenderer(int width, int height) : width_(width), height_(height) {}
    int Gap() const override { return gap; }
    int Rotation() const override { return rotation; }
    void SetGapAndRotation(int g, int r) override { gap = g, rotation = r; }
    // At stopAt, the renderer stops the sequence itself and returns 40 without writing the target,
    // as a frame cut short would.
    int RenderFrame(const TMovieFrameJob& job) override {
        jobs.push_back(job);
        if (job.Index == stopAt && sequence) {
            sequence->Stop();
            return 40; // the render ended part way
        }
        TFastDIB frame = PatternFrame(width_, height_, job.Index);
        drawn.push_back(frame);
        if (job.Target.size() > 4 && job.Target.substr(job.Target.size() - 4) == ".jpg")
            SaveJpeg(frame, 90, job.Target);
        else
            WriteImageFileInBands(frame, job.Target, height_);
        return 100;
    }
    void Stop() override { stopped = true; }

    // The renderer starts at gap 10 and rotation 0, so the test can check that both are restored
    // after a run.
    int gap = 10, rotation = 0, stopAt = -1;
    bool stopped = false;
    TMovieSequence* sequence = nullptr;
    std::vector<TMovieFrameJob> jobs;
    std::vector<TFastDIB> drawn;

private:
    int width_, height_;
};

// Builds AVI settings for 24x16 frames at exactly 29.97. Every frame is rendered to one work
// bitmap under Out, and the sources are never read by FakeRenderer.
TMovieSettings AviSettings(const TempDir& dir, int frames) {
    TMovieSettings s;
    for (int i = 0; i < frames; ++i) s.Frames.push_back(dir / ("src_" + std::to_string(i) + ".png"));
    s.AviOutput = true;
    s.AviFile = dir / "VIDEO/mosaic_video.avi";
    s.Width = 24;
    s.Height = 16;
    s.Rate = ExactFrameRate(29.97);
    s.FrameBitmap = dir / "Out/avi.bmp";
    return s;
}

TEST(MovieSequence, AviOfEveryFrameWithDriftUndoneAtTheEnd) {
    TempDir dir;
    TMovieSettings s = AviSettings(dir, 4);
    s.GapStep = -2;
    s.RotationStep = 5;
    s.Video = {true, 10, 20, 50, false, true, false};
    FakeRenderer r(24, 16);
    TMovieSequence movie;
    const TMovieResult res = movie.Run(s, r);
    EXPECT_EQ(res.Error, "");
    EXPECT_FALSE(res.Stopped);
    EXPECT_EQ(res.FramesWritten, 4);
    EXPECT_EQ(res.Output, s.AviFile);
    ASSERT_EQ(r.jobs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Frame i gets a gap of 10-2*(i+1)=8-2i and a rotation of 5*(i+1).
        EXPECT_EQ(r.jobs[std::size_t(i)].Gap, 8 - 2 * i);
        EXPECT_EQ(r.jobs[std::size_t(i)].Rotation, 5 * (i + 1));
        EXPECT_EQ(r.jobs[std::size_t(i)].Target, s.FrameBitmap);
        EXPECT_TRUE(r.jobs[std::size_t(i)].Video.CellImageSequence);
    }
    EXPECT_EQ(r.gap, 10);
    EXPECT_EQ(r.rotation, 0);
    // The shared work bitmap is deleted once the movie is written.
    EXPECT_FALSE(fs::exists(s.FrameBitmap));
    if (HaveFfmpeg()) {
        EXPECT_EQ(ProbeStream(res.Output, "v:0"), "rawvideo,video,24,16,30000/1001,4");
        std::string expected;
        // The decoded movie must equal each drawn frame as top-down BGR, one frame after another.
        for (const TFastDIB& f : r.drawn) expected += TopDownBgr(f);
        EXPECT_EQ(DecodeFrames(res.Output), expected);
    }
    // A second run does not replace the first movie.
    FakeRenderer again(24, 16);
    // The first movie already exists, so FreeMovieName sends the second run to mosaic_video0.avi.
    TMovieSequence second;
    EXPECT_EQ(second.Run(s, again).Output, dir / "VIDEO/mosaic_video0.avi");
}

TEST(MovieSequence, StopMidSequenceKeepsAValidShorterMovieOrNone) {
    // A stop at frame 0 leaves no movie. A stop at frame 2 keeps a movie of the two frames
    // finished before it.
    for (const int stopAt : {0, 2}) {
        SCOPED_TRACE(stopAt);
        TempDir dir;
        TMovieSettings s = AviSettings(dir, 5);
        FakeRenderer r(24, 16);
        TMovieSequence movie;
        r.sequence = &movie;
        r.stopAt = stopAt;
        const TMovieResult res = movie.Run(s, r);
        EXPECT_TRUE(res.Stopped);
        EXPECT_TRUE(r.stopped); // the running frame was asked to stop
        EXPECT_EQ(res.Error, "");
        EXPECT_EQ(r.jobs.size(), std::size_t(stopAt + 1)); // nothing after the stop
        EXPECT_EQ(res.FramesWritten, stopAt);
        // Only finished movies are ever in the folder, and no work file is left behind.
        std::vector<std::string> files;
        // Only the VIDEO folder is listed, so the work bitmap under Out is not part of this check.
        for (const auto& e : fs::directory_iterator(dir / "VIDEO")) files.push_back(e.path().filename().string());
        if (stopAt == 0) {
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(res.Output, "");
        } else {
            EXPECT_EQ(files, (std::vector<std::string>{"mosaic_video.avi"}));
            const std::string bytes = ReadAll(s.AviFile);
            std::vector<Chunk> chunks;
            EXPECT_TRUE(WalkRiff(bytes, 0, bytes.size(), chunks));
            // Each written frame is one "00db" chunk, so the count equals the frames written.
            EXPECT_EQ(CountChunks(chunks, "00db"), stopAt);
            if (HaveFfmpeg()) {
                EXPECT_EQ(ProbeStream(s.AviFile, "v:0"), "rawvideo,video,24,16,30000/1001," + std::to_string(stopAt));
            }
        }
    }
}

TEST(MovieSequence, JpegFramesAreNumberedAlike) {
    TempDir dir;
    TMovieSettings s;
    s.Frames = {dir / "p1.png", dir / "p2.png", dir / "p3.png"};
    s.JpegFolder = dir / "VIDEO";
    // A file already holding frame 1's name does not shift the numbering the way a taken movie
    // name does.
    WriteAll(MovieJpegFrameName(s.JpegFolder, s.Frames[0], 1, s.Frames[1]), "an earlier run");
    FakeRenderer r(24, 16);
    TMovieSequence movie;
    const TMovieResult res = movie.Run(s, r);
    ASSERT_EQ(res.JpegFiles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The last frame too carries the first picture's name.
        EXPECT_EQ(res.JpegFiles[std::size_t(i)], dir / ("VIDEO/video_mos_p1.png_0000" + std::to_string(i) + "_p" +
                                                        std::to_string(i + 1) + ".png.jpg"));
        // Each JPEG must read back as an image 24 pixels wide.
        TFastDIB back;
        EXPECT_TRUE(TryReadImage(res.JpegFiles[std::size_t(i)], back));
        EXPECT_EQ(back.Width(), 24);
    }
}

// The real engine renders each frame: the same picture in every frame keeps every cell's image.
TEST(MovieSequence, EngineFramesOfAStillPictureStayTheSame) {
    TempDir dir;
    std::vector<std::string> cells;
    for (int i = 0; i < 12; ++i) {
        // Twelve 8x8 cells, each filled with its own flat colour.
        TFastDIB cell(8, 8, 24);
        cell.Fill(MakePixel(i * 20, 255 - i * 20, (i * 70) & 255));
        cells.push_back(dir / ("cell_" + std::to_string(i) + ".png"));
        ASSERT_TRUE(SavePng(cell, cells.back()));
    }
    TFastDIB still = PatternFrame(48, 32, 0);
    ASSERT_TRUE(SavePng(still, dir / "still.png"));
    TMovieSettings s = AviSettings(dir, 0);
    // All three frames use the same still picture.
    s.Frames.assign(3, dir / "still.png");
    s.Width = 48;
    s.Height = 32;
    s.Video = {true, 10, 20, 50};
    // Six by four cells of 8 pixels make a 48x32 mosaic, the same size as the movie frames.
    TMosaicFrameRenderer renderer([&](TMosaic& m) {
        SetNeutralCellProcessing(m);
        m.CellCountX = 6;
        m.CellCountY = 4;
        m.CellWidth = 8;
        m.CellHeight = 8;
        m.CellImageFiles = cells;
    });
    TMovieSequence movie;
    std::vector<int> progressFrames;
    movie.OnProgress = [&](int frame, int, int) { progressFrames.push_back(frame); };
    const TMovieResult res = movie.Run(s, renderer);
    EXPECT_EQ(res.Error, "");
    EXPECT_EQ(res.FramesWritten, 3);
    // Progress is reported before each frame and once more after the last, so three frames give 0
    // to 3.
    EXPECT_EQ(progressFrames, (std::vector<int>{0, 1, 2, 3}));
    if (HaveFfmpeg()) {
        const std::string decoded = DecodeFrames(res.Output);
        // One decoded frame is 48*32*3 = 4608 bytes of BGR.
        const std::size_t frame = 48 * 32 * 3;
        ASSERT_EQ(decoded.size(), 3 * frame);
        EXPECT_EQ(decoded.substr(0, frame), decoded.substr(frame, frame));
        EXPECT_EQ(decoded.substr(0, frame), decoded.substr(2 * frame, frame));
    }
}

} // namespace
} // namespace tess
