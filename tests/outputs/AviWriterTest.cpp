/*
 * Checks the AVI writer through the files it writes: the exact rational frame rates, the check on
 * the WAV name, the RIFF chunk layout, decoding with ffmpeg where it is installed, movies split
 * into several RIFF parts, sound interleaved from a WAV, a broken WAV, frames of another size, and
 * what happens to the work file. Every movie is built in the same call order, ClearStreams,
 * OpenVideo, AddFrame for each frame, CloseVideo, SaveMovie. Frames first go to a work file, and
 * SaveMovie turns that file into FileName. The chunk checks read a flat list from WalkRiff and
 * read header fields at fixed offsets past each chunk's 8-byte id and size.
 */
#include "outputs/AviWriter.h"

#include "base/Log.h"
#include "MovieTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tess {
namespace {

using namespace movietest;
namespace fs = std::filesystem;

// Writes `count` pattern frames of width x height at `rate`; returns what was written.
std::vector<TFastDIB> WriteMovie(TAviWriter& w, int count) {
    // Runs the writer's full call order. SaveMovie comes last because it finishes the work file
    // that CloseVideo has closed.
    std::vector<TFastDIB> frames;
    w.ClearStreams();
    w.OpenVideo();
    for (int i = 0; i < count; ++i) {
        // Each frame is kept so that a test can compare the decoded movie with exactly what was
        // added.
        frames.push_back(PatternFrame(w.Width, w.Height, i));
        w.AddFrame(frames.back());
    }
    w.CloseVideo();
    w.SaveMovie();
    return frames;
}

// Joins the frames as top-down BGR rows, the order in which the tests compare them with what
// ffmpeg decodes.
std::string Expected(const std::vector<TFastDIB>& frames) {
    std::string all;
    for (const TFastDIB& f : frames) all += TopDownBgr(f);
    return all;
}

std::vector<Chunk> Chunks(const std::string& file) {
    const std::string bytes = ReadAll(file);
    std::vector<Chunk> chunks;
    // This uses EXPECT rather than ASSERT, so the chunks found before a bad size are still
    // returned and the test goes on.
    EXPECT_TRUE(WalkRiff(bytes, 0, bytes.size(), chunks)) << "a chunk runs past its parent";
    return chunks;
}

TEST(AviWriter, ExactFrameRates) {
    struct Case {
        double fps;
        std::uint32_t rate, scale;
    };
    // NTSC-style rates map to N*1000/1001, and 12.5 becomes 25/2. Zero and negative rates fall
    // back to 25/1.
    for (const Case& c : {Case{29.97, 30000, 1001}, Case{23.976, 24000, 1001}, Case{59.94, 60000, 1001},
                          Case{25, 25, 1}, Case{24, 24, 1}, Case{60, 60, 1}, Case{12.5, 25, 2}, Case{0, 25, 1},
                          Case{-3, 25, 1}}) {
        const TFrameRate r = ExactFrameRate(c.fps);
        EXPECT_EQ(r.Rate, c.rate) << c.fps;
        EXPECT_EQ(r.Scale, c.scale) << c.fps;
    }
    TAviWriter w;
    w.SetFrameRate(ExactFrameRate(29.97));
    // 1001/30000 s is 33.37 ms, reported as 33 whole milliseconds.
    EXPECT_EQ(w.FrameTime(), 33);
    w.SetFrameTime(40);
    // A frame time of 40 ms becomes the rate 1000/40 (25 frames a second), stored as given and not
    // reduced.
    EXPECT_EQ(w.FrameRate().Rate, 1000u);
    EXPECT_EQ(w.FrameRate().Scale, 40u);
}

TEST(AviWriter, WavFileNameMustEndInWav) {
    TAviWriter w;
    EXPECT_THROW(w.SetWavFileName("sound.mp3"), TAviError);
    w.SetWavFileName("Sound.WAV");
    EXPECT_EQ(w.WavFileName(), "Sound.WAV");
    w.SetWavFileName("sound.wav"); // only the case differs: nothing changes
    EXPECT_EQ(w.WavFileName(), "Sound.WAV");
    // The empty name must throw and carry the fixed message. Reaching the next line means it was
    // accepted.
    try {
        w.SetWavFileName("");
        ADD_FAILURE() << "an empty name was taken";
    } catch (const TAviError& e) {
        EXPECT_STREQ(e.what(), kAviWavNameMessage);
    }
}

TEST(AviWriter, StructureOfAShortMovie) {
    TempDir dir;
    TAviWriter w;
    w.Width = 7; // rows of 21 bytes are padded to 24
    w.Height = 5;
    w.SetFrameRate(ExactFrameRate(29.97));
    w.FileName = dir / "m.avi";
    WriteMovie(w, 3);
    // After a save the work file name is cleared, since the work file has become the movie.
    EXPECT_TRUE(w.WorkFileName().empty());
    const std::vector<Chunk> c = Chunks(w.FileName);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0].Id, "RIFF:AVI ");
    // Three frames give three 00db chunks. The legacy idx1 index, the OpenDML ix00 and indx
    // indexes and the dmlh header each appear once.
    EXPECT_EQ(CountChunks(c, "00db"), 3);
    EXPECT_EQ(CountChunks(c, "idx1"), 1);
    EXPECT_EQ(CountChunks(c, "ix00"), 1);
    EXPECT_EQ(CountChunks(c, "indx"), 1);
    EXPECT_EQ(CountChunks(c, "dmlh"), 1);
    const std::string bytes = ReadAll(w.FileName);
    for (const Chunk& k : c) {
        if (k.Id == "00db") {
            // Each frame chunk holds 5 rows of 24 padded bytes, which is 120.
            EXPECT_EQ(k.Size, 24u * 5u);
        }
        if (k.Id == "idx1") {
            // An idx1 entry is 16 bytes (id, flags, offset, size), so three frames take 48.
            EXPECT_EQ(k.Size, 3u * 16u);
        }
        if (k.Id == "dmlh") {
            // The first field of dmlh is the total frame count of the whole movie.
            EXPECT_EQ(Get32(bytes, k.Pos + 8), 3u);
        }
        if (k.Id == "strh") {
            // Stream header offsets: fccType at 0, dwScale at 20, dwRate at 24, dwLength at 32.
            // Together they give 30000/1001 and 3 frames.
            EXPECT_EQ(bytes.substr(k.Pos + 8, 4), "vids");
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 20), 1001u);  // scale
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 24), 30000u); // rate
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 32), 3u);     // length
        }
        if (k.Id == "strf") {
            // The BITMAPINFOHEADER fields: its own size 40, width at 4, height at 8, image size at
            // 20 (24 * 5).
            EXPECT_EQ(Get32(bytes, k.Pos + 8), 40u);
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 4), 7u);
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 8), 5u);
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 20), 24u * 5u); // image size
        }
    }
    // The file is private to nobody: it has the mode a new file of the user gets.
    const auto perms = fs::status(w.FileName).permissions();
    // Only the others-read bit is checked, which tells the finished movie apart from the
    // owner-only work file.
    EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);
}

TEST(AviWriter, FfmpegReadsTheFramesWeWrote) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    TempDir dir;
    TAviWriter w;
    w.Width = 33;
    w.Height = 17;
    w.SetFrameRate(ExactFrameRate(29.97));
    w.FileName = dir / "m.avi";
    const auto frames = WriteMovie(w, 5);
    // ProbeStream joins codec, type, width, height, frame rate and frame count with commas.
    EXPECT_EQ(ProbeStream(w.FileName, "v:0"), "rawvideo,video,33,17,30000/1001,5");
    int status = -1;
    // ffmpeg must return every pixel unchanged and exit with status 0.
    EXPECT_EQ(DecodeFrames(w.FileName, &status), Expected(frames));
    EXPECT_EQ(status, 0);
    // Decoding to the null muxer with -v error prints nothing when the file holds no errors.
    EXPECT_EQ(Shell("ffmpeg -v error -i '" + w.FileName + "' -f null - 2>&1"), "");
}

TEST(AviWriter, MovieInManyRiffPartsPlaysToTheEnd) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    TempDir dir;
    TAviWriter w;
    w.Width = 64;
    // 64 * 48 * 3 bytes with no row padding, since 192 is a multiple of 4.
    w.Height = 48; // 9216 bytes a frame
    w.SetFrameRate({25, 1});
    // With about 9.2 KB per frame chunk, a 40000-byte limit closes a part after about four frames,
    // so 30 frames need several AVIX parts.
    w.SetPartLimit(40000); // four frames a part
    w.FileName = dir / "parts.avi";
    const auto frames = WriteMovie(w, 30);
    const std::vector<Chunk> c = Chunks(w.FileName);
    const int avix = CountChunks(c, "RIFF:AVIX");
    EXPECT_GE(avix, 6);
    // Each RIFF part, the first AVI one included, gets its own ix00 standard index, while idx1
    // stays in the first part only.
    EXPECT_EQ(CountChunks(c, "ix00"), avix + 1);
    EXPECT_EQ(CountChunks(c, "idx1"), 1);
    const std::string bytes = ReadAll(w.FileName);
    for (const Chunk& k : c) {
        if (k.Id == "dmlh") {
            EXPECT_EQ(Get32(bytes, k.Pos + 8), 30u);
        }
        if (k.Id == "avih") {
            // avih dwTotalFrames (offset 16) counts only the frames in the first RIFF part, while
            // dmlh holds all 30.
            EXPECT_LT(Get32(bytes, k.Pos + 8 + 16), 30u);
        } // frames of the first part only
        if (k.Id == "indx") {
            // nEntriesInUse of the super index sits at offset 4 and must name one entry per RIFF
            // part.
            EXPECT_EQ(Get32(bytes, k.Pos + 8 + 4), std::uint32_t(avix + 1));
        }
    }
    EXPECT_EQ(ProbeStream(w.FileName, "v:0"), "rawvideo,video,64,48,25/1,30");
    EXPECT_EQ(DecodeFrames(w.FileName), Expected(frames));
}

TEST(AviWriter, SoundTrackIsCopiedFromTheWav) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    TempDir dir;
    // Two seconds of stereo at 8000 Hz under one second of pictures: the sound is kept whole.
    const std::string samples = Samples(2, 16000);
    WriteAll(dir / "s.wav", MakeWav(8000, 2, samples));
    TAviWriter w;
    w.Width = 16;
    w.Height = 8;
    w.SetFrameRate(ExactFrameRate(29.97));
    w.SetWavFileName(dir / "s.wav");
    w.FileName = dir / "m.avi";
    const auto frames = WriteMovie(w, 30);
    // An empty AudioMessage means the WAV was read and copied without a problem.
    EXPECT_EQ(w.AudioMessage(), "");
    EXPECT_EQ(ProbeStream(w.FileName, "v:0"), "rawvideo,video,16,8,30000/1001,30");
    // The audio stream keeps the WAV's format: 16-bit little-endian PCM, 8000 Hz, two channels.
    EXPECT_EQ(ProbeStream(w.FileName, "a:0", "stream=codec_name,sample_rate,channels"), "pcm_s16le,8000,2");
    // The whole two seconds of the WAV, sample for sample.
    EXPECT_EQ(Shell("ffmpeg -v error -i '" + w.FileName + "' -map 0:a -f s16le - 2>/dev/null"), samples);
    EXPECT_EQ(DecodeFrames(w.FileName), Expected(frames));
    // The sound lies between the frames, not after all of them.
    const std::vector<Chunk> c = Chunks(w.FileName);
    std::size_t firstSound = 0, lastPicture = 0;
    for (const Chunk& k : c) {
        // Position 0 is the outer RIFF header and never an 01wb chunk, so 0 can serve as "not
        // found yet".
        if (k.Id == "01wb" && !firstSound) firstSound = k.Pos;
        if (k.Id == "00db") lastPicture = k.Pos;
    }
    // The first sound chunk comes before the last picture, so audio and video are interleaved.
    EXPECT_LT(firstSound, lastPicture);
}

TEST(AviWriter, BrokenWavGivesTheMessageAndAMovieWithoutSound) {
    TempDir dir;
    const std::string wav = MakeWav(8000, 1, Samples(1, 800));
    // Cutting 100 bytes off the end leaves the data chunk shorter than its header says.
    WriteAll(dir / "cut.wav", wav.substr(0, wav.size() - 100));
    TLogCapture log;
    TAviWriter w;
    w.Width = 8;
    w.Height = 8;
    w.SetWavFileName(dir / "cut.wav");
    w.FileName = dir / "m.avi";
    const auto frames = WriteMovie(w, 2);
    // The failure is reported both as the writer's message and as an ERROR line in the log, and
    // the movie is still written.
    EXPECT_EQ(w.AudioMessage(), kWavCorrupt);
    EXPECT_TRUE(log.Has("ERROR LoadAudio"));
    const std::vector<Chunk> c = Chunks(w.FileName);
    // Only the video stream list is present, because the audio stream was dropped.
    EXPECT_EQ(CountChunks(c, "LIST:strl"), 1);
    EXPECT_EQ(CountChunks(c, "00db"), 2);
    if (HaveFfmpeg()) {
        EXPECT_EQ(DecodeFrames(w.FileName), Expected(frames));
    }
}

TEST(AviWriter, FramesOfAnotherSizeAreStretchedOrPlacedTopLeft) {
    TFastDIB small(4, 2, 24);
    small.Fill(MakePixel(10, 20, 30));
    // A 4x2 source whose one odd pixel marks its top-left corner, so the test can tell where the
    // source lands.
    small.SetPixel(1, 0, MakePixel(200, 100, 50)); // top-left pixel
    for (const bool stretch : {true, false}) {
        SCOPED_TRACE(stretch);
        TempDir dir;
        TAviWriter w;
        w.Width = 8;
        w.Height = 6;
        w.Stretch = stretch;
        w.FileName = dir / "m.avi";
        w.ClearStreams();
        w.OpenVideo();
        w.AddFrame(small);
        w.CloseVideo();
        w.SaveMovie();
        const std::string bytes = ReadAll(w.FileName);
        std::size_t at = 0;
        for (const Chunk& k : Chunks(w.FileName))
            if (k.Id == "00db") at = k.Pos + 8;
        ASSERT_NE(at, 0u);
        // Stored bottom-up: the last row in the file is the top one.
        const std::size_t stride = 24;
        auto pixel = [&](int x, int yFromTop) {
            // Rows are stored bottom-up, so row 5 - y holds y counted from the top. Bytes are B,
            // G, R, which is why the red value is read from p + 2.
            const std::size_t p = at + std::size_t(5 - yFromTop) * stride + std::size_t(x) * 3;
            return MakePixel(std::uint8_t(bytes[p + 2]), std::uint8_t(bytes[p + 1]), std::uint8_t(bytes[p]));
        };
        if (stretch) {
            // When stretched, the bottom-right output pixel comes from the source's bottom-right,
            // which is the fill colour.
            EXPECT_EQ(pixel(7, 5), MakePixel(10, 20, 30));
        } else {
            EXPECT_EQ(pixel(3, 1), MakePixel(10, 20, 30));   // inside the frame
            // When not stretched, the source sits in the top-left 4x2 and the rest is filled with
            // the source's top-left colour.
            EXPECT_EQ(pixel(7, 5), MakePixel(200, 100, 50)); // background: the top-left colour
            EXPECT_EQ(pixel(0, 0), MakePixel(200, 100, 50));
        }
    }
}

// The writer is destroyed without SaveMovie, so its work file must go and no movie may appear.
TEST(AviWriter, AMovieNotSavedLeavesNothing) {
    TempDir dir;
    std::string work;
    {
        TAviWriter w;
        w.Width = 8;
        w.Height = 8;
        w.FileName = dir / "m.avi";
        w.ClearStreams();
        w.OpenVideo();
        w.AddFrame(PatternFrame(8, 8, 0));
        work = w.WorkFileName();
        EXPECT_TRUE(fs::exists(work));
        // The work file is named with ~AWTemp and is readable and writable by the owner only.
        EXPECT_NE(work.find("~AWTemp"), std::string::npos);
        EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(dir / "m.avi"));
}

// SaveMovie refuses to overwrite an existing file and leaves it byte for byte as it was.
TEST(AviWriter, AnExistingFileIsNotReplaced) {
    TempDir dir;
    WriteAll(dir / "m.avi", "mine");
    TLogCapture log;
    auto w = std::make_unique<TAviWriter>();
    w->Width = 8;
    w->Height = 8;
    w->FileName = dir / "m.avi";
    w->ClearStreams();
    w->OpenVideo();
    w->AddFrame(PatternFrame(8, 8, 0));
    w->CloseVideo();
    const std::string work = w->WorkFileName();
    EXPECT_THROW(w->SaveMovie(), TAviError);
    EXPECT_EQ(ReadAll(dir / "m.avi"), "mine");
    // The finished movie stays in the work file, which the log names.
    EXPECT_TRUE(log.Has(work));
    // Destroying the writer after a failed save keeps the finished work file, so the test removes
    // it itself.
    w.reset();
    EXPECT_TRUE(fs::exists(work));
    fs::remove(work);
}

} // namespace
} // namespace tess
