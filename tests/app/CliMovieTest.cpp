// The movie command: frames and cells from folders, an AVI with sound or JPEG frames, and its
// refusals.
#include "imaging/FastDIB.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "patterns/FillingGrid.h"
#include "patterns/GridFile.h"
#include "workspace/MainMosaicFixture.h"
#include "windows/main/ProjectCommands.h"
#include "workspace/ProjectFile.h"

#include "CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Six 16 x 16 one-colour cells and three 40 x 30 gradient frames. The frames differ only by a red
// shift of 4 per frame, so each frame gives its own mosaic.
class CliMovie : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.Path();
        fs::create_directories(dir_ + "/cells");
        fs::create_directories(dir_ + "/frames");
        for (int i = 0; i < 6; ++i) {
            tess::TFastDIB pic(16, 16, 24);
            // Taking modulo 256 keeps the blue value in byte range; for i up to 5 the red and
            // green values already fit.
            pic.Fill(tess::MakePixel(40 * i, 250 - 40 * i, (i * 90) % 256));
            ASSERT_TRUE(tess::WriteImageFileInBands(pic, dir_ + "/cells/c" + std::to_string(i) + ".bmp", 16));
        }
        for (int f = 0; f < 3; ++f) {
            tess::TFastDIB src(40, 30, 24);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) src.SetPixel(y, x, tess::MakePixel(x * 6 + f * 4, y * 8, (x + y) * 3));
            ASSERT_TRUE(tess::WriteImageFileInBands(src, dir_ + "/frames/f" + std::to_string(f) + ".bmp", 30));
        }
    }

    // The settings give 5 x 3 cells of 8 x 10 px, which is 40 x 30 and matches --size, so no
    // scaling hides the mosaic.
    std::string Args(const std::string& out, const std::string& more = "") const {
        return "movie --frames '" + dir_ + "/frames' --cells '" + dir_ + "/cells' --out '" + out +
               "' --size 40x30 --fps 29.97 -q --set CellCountX=5 --set CellCountY=3 --set CellWidth=8 "
               "--set CellHeight=10 " + more;
    }

    // system returns 0 only when ffprobe runs and succeeds. Without it, the stream checks are
    // skipped.
    static bool HaveFfprobe() { return std::system("ffprobe -version >/dev/null 2>&1") == 0; }

    tess::test::TTempFolder temp_{"tess-cli-movie"};
    std::string dir_;
};

// Silence at 8 kHz, mono, 16 bits, under the format tag given (1: PCM).
std::string SilenceWav(std::uint32_t bytes, char tag = 1) {
    std::string wav = "RIFF";
    // Appends v as four little-endian bytes, as RIFF requires.
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 255); };
    put32(36 + bytes);
    wav += "WAVEfmt ";
    put32(16);
    // The 16-bit format tag, then the channel count of 1, both little-endian.
    wav += std::string({tag, '\0', '\x01', '\0'});
    put32(8000);
    // The byte rate: 8000 samples a second times 2 bytes.
    put32(16000);
    wav += std::string("\x02\x00\x10\x00", 4);
    wav += "data";
    put32(bytes);
    return wav + std::string(bytes, '\0');
}

TEST_F(CliMovie, AviWithSound) {
    // Half a second.
    WriteAll(dir_ + "/s.wav", SilenceWav(8000));

    const std::string out = dir_ + "/out/m.avi";
    const CliRun r = RunCli(Args(out, "--wav '" + dir_ + "/s.wav'"), dir_, dir_ + "/err.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    // On success, standard output is exactly the movie's path and a newline.
    EXPECT_EQ(r.out, out + "\n");
    EXPECT_NE(r.err.find("Finished 3 of 3 frames"), std::string::npos) << r.err;
    if (HaveFfprobe()) {
        // Asks ffprobe for one CSV line per stream, video first, then audio.
        FILE* p = popen(("ffprobe -v error -count_frames -show_entries "
                         "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate "
                         "-of csv=p=0 '" + out + "'").c_str(), "r");
        std::string text;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) text += buf;
        pclose(p);
        // (ffmpeg cuts long sound chunks into packets of its own, so their count is not ours.)
        EXPECT_EQ(text.substr(0, text.rfind(',')), "rawvideo,video,40,30,30000/1001,3\npcm_s16le,audio,8000,0/0");
    }
    // The movie's name is taken now: the next run writes beside it.
    const CliRun again = RunCli(Args(out), dir_, dir_ + "/err.txt");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, dir_ + "/out/m0.avi\n");
}

TEST_F(CliMovie, BrokenWavLeavesTheSoundOut) {
    // The header claims a huge RIFF size and ends inside the fmt chunk.
    WriteAll(dir_ + "/bad.wav", "RIFF\xff\xff\xff\x7fWAVEfmt ");
    // PCM samples under MP3's format tag: copied in, no player could decode them.
    WriteAll(dir_ + "/mp3.wav", SilenceWav(800, '\x55'));
    for (const char* wav : {"bad.wav", "mp3.wav"}) {
        SCOPED_TRACE(wav);
        const std::string out = dir_ + "/out/" + wav + ".avi";
        const CliRun r = RunCli(Args(out, "--wav '" + dir_ + "/" + wav + "'"), dir_, dir_ + "/err.txt");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("the sound track was left out: The file could not be read"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(out));
        if (HaveFfprobe()) {
            FILE* p = popen(("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + out + "'").c_str(), "r");
            std::string text;
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) text += buf;
            pclose(p);
            // Only a video stream may be in the file.
            EXPECT_EQ(text, "video\n");
        }
    }
}

TEST_F(CliMovie, JpegFrames) {
    // An --out path without .avi gives a folder of JPEG frames.
    const CliRun r = RunCli(Args(dir_ + "/jpeg", "--gap-step 1"), dir_, dir_ + "/err.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 0; f < 3; ++f)
        EXPECT_TRUE(fs::exists(dir_ + "/jpeg/video_mos_f0.bmp_0000" + std::to_string(f) + "_f" + std::to_string(f) +
                               ".bmp.jpg"));
}

// Every frame laid out by a filling grid, or by a grid fitted to the frame's picture.
TEST_F(CliMovie, FramesByAFillingGrid) {
    // A 5 x 3 grid, the same size as the mosaic, with a merged block and one cell marked empty,
    // saved as a grid file.
    tess::TFillingGrid grid(5, 3);
    ASSERT_TRUE(grid.Merge(0, 0, 2, 2));
    grid.SetValue(2, 4, 1); // an empty cell
    WriteAll(dir_ + "/cells.grid", tess::GridFileText(grid));
    // A 4 x 3 grid has one column fewer than the mosaic, so it must be refused.
    tess::TFillingGrid small(4, 3);
    WriteAll(dir_ + "/small.grid", tess::GridFileText(small));
    WriteAll(dir_ + "/bad.grid", "not a grid\n");

    // A failed read is reported with EXPECT, since the lambda has to return a value, and then
    // gives back an empty picture.
    auto frame = [&](const std::string& folder, int f) {
        tess::TFastDIB back;
        const std::string name = dir_ + "/" + folder + "/video_mos_f0.bmp_0000" + std::to_string(f) + "_f" +
                                 std::to_string(f) + ".bmp.jpg";
        EXPECT_TRUE(tess::TryReadImage(name, back)) << name;
        return back;
    };
    struct Case {
        const char* folder;
        std::string more;
    };
    // The same frames are rendered three ways: plainly, laid out by the grid file, and with
    // --autoresize.
    for (const Case& c : {Case{"plain", ""}, Case{"grid", "--grid '" + dir_ + "/cells.grid'"},
                          Case{"fitted", "--autoresize"}}) {
        const CliRun r = RunCli(Args(dir_ + "/" + c.folder, c.more), dir_, dir_ + "/err.txt");
        ASSERT_EQ(r.status, 0) << c.folder << "\n" << r.err;
    }
    for (int f = 0; f < 3; ++f) {
        const tess::TFastDIB plain = frame("plain", f), gridded = frame("grid", f);
        ASSERT_EQ(gridded.Width(), 40);
        ASSERT_EQ(gridded.Height(), 30);
        // The merged cell (the top left 16 x 20 px) holds one picture where four were.
        bool differs = false;
        // With rows stored bottom-up, rows 10..29 are the top 20 px and columns 0..15 are the left
        // 16 px: two cells of 8 x 10 each way, which is the merged block.
        for (int y = 10; y < 30; ++y)
            for (int x = 0; x < 16; ++x) differs = differs || plain.GetPixel(y, x) != gridded.GetPixel(y, x);
        EXPECT_TRUE(differs) << f;
        EXPECT_EQ(frame("fitted", f).Width(), 40);
    }

    // A grid of the wrong size and a file that is not a grid must each fail with their own message
    // and leave no output folder.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"--grid '" + dir_ + "/small.grid'", "the grid is 4 x 3 but the mosaic has 5 x 3 cells"},
        {"--grid '" + dir_ + "/bad.grid'", tess::kNotValidGridFile},
    };
    for (const auto& [more, says] : refused) {
        const CliRun r = RunCli(Args(dir_ + "/refused", more), dir_, dir_ + "/err.txt");
        EXPECT_NE(r.status, 0) << more;
        EXPECT_NE(r.err.find(says), std::string::npos) << more << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir_ + "/refused")) << more;
    }
}

// Every frame with a project's settings, as the movie window's "Load settings from file".
TEST_F(CliMovie, FramesWithAProjectsSettings) {
    // A project is saved through the main window's own save command, with 4 x 3 cells of 6 x 6 px,
    // so the movie reads the same file the window would write.
    const std::string project = dir_ + "/p.mos";
    {
        tess::test::MainMosaicFixture fx;
        tess::TfmMainMosaic& f = *fx;
        std::vector<std::string> cells;
        for (int i = 0; i < 6; ++i) cells.push_back(dir_ + "/cells/c" + std::to_string(i) + ".bmp");
        f.mFileImages.SetItems(cells);
        f.eCX.SetText("4");
        f.eCY.SetText("3");
        f.eCW.SetText("6");
        f.eCH.SetText("6");
        tess::TProjectCommands commands(f, fx.dialogs, nullptr, fx.options.get());
        ASSERT_TRUE(tess::SaveProject(commands.Host(), project, false));
    }
    // No --cells, --size or cell settings are given: all of them must come from the project.
    const std::string base = "movie -q --frames '" + dir_ + "/frames' --project '" + project + "' --out '" + dir_;
    const CliRun r = RunCli(base + "/proj'", dir_, dir_ + "/err.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 0; f < 3; ++f) {
        tess::TFastDIB back;
        ASSERT_TRUE(tess::TryReadImage(dir_ + "/proj/video_mos_f0.bmp_0000" + std::to_string(f) + "_f" +
                                           std::to_string(f) + ".bmp.jpg",
                                       back));
        // The frames are 24 x 18, that is 4 * 6 by 3 * 6, taken from the project's cell settings.
        EXPECT_EQ(back.Width(), 24);
        EXPECT_EQ(back.Height(), 18);
    }
    // --set changes every frame's mosaic on top of the project.
    const CliRun wider = RunCli(base + "/wider' --set CellWidth=10", dir_, dir_ + "/err.txt");
    ASSERT_EQ(wider.status, 0) << wider.err;
    tess::TFastDIB back;
    ASSERT_TRUE(tess::TryReadImage(dir_ + "/wider/video_mos_f0.bmp_00000_f0.bmp.jpg", back));
    // With CellWidth=10 on top of the project's four columns, frames are 4 * 10 = 40 px wide.
    EXPECT_EQ(back.Width(), 40);

    const CliRun noCells =
        RunCli("movie --frames '" + dir_ + "/frames' --out '" + dir_ + "/none'", dir_, dir_ + "/err.txt");
    // Without --cells and without a project there are no cell images, which is a usage error (exit
    // 2).
    EXPECT_EQ(noCells.status, 2);
    EXPECT_NE(noCells.err.find("--cells is needed"), std::string::npos) << noCells.err;
}

// Ctrl-C during a long sequence: a valid shorter movie of the frames made so far, or none; never a
// broken file, and no work file left behind.
TEST_F(CliMovie, InterruptLeavesAShorterMovieOrNone) {
    std::string list;
    // A list of 400 frames cycling through the three pictures, long enough to be running when the
    // signal arrives.
    for (int i = 0; i < 400; ++i) list += dir_ + "/frames/f" + std::to_string(i % 3) + ".bmp\n";
    WriteAll(dir_ + "/long.txt", list);
    const std::string out = dir_ + "/out/long.avi";
    // The shell starts the program in the background, sends SIGINT after 0.4 s, waits for it, and
    // prints its exit status as the one line read below.
    const std::string command = "TMPDIR='" + dir_ + "' TESSARION_HOME='" + dir_ + "/home/' " + TESS_BIN_DIR +
                                "/tessarion-cli movie --frames '" + dir_ + "/long.txt' --cells '" + dir_ +
                                "/cells' --out '" + out + "' --size 40x30 -q --set CellCountX=5 --set CellCountY=3 "
                                "--set CellWidth=8 --set CellHeight=10 >/dev/null 2>&1 & pid=$!; sleep 0.4; "
                                "kill -INT $pid; wait $pid; echo $?";
    FILE* p = popen(command.c_str(), "r");
    char buf[64] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, p), nullptr);
    pclose(p);
    const int status = std::atoi(buf);
    // 130 (128 + SIGINT's number 2) means it was stopped; 0 means it finished before the signal
    // came.
    EXPECT_TRUE(status == 130 || status == 0) << status;
    if (fs::exists(out)) {
        const std::string bytes = ReadAll(out);
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size covers the file exactly: it was finished, not cut off.
        const std::uint32_t riff = std::uint32_t(std::uint8_t(bytes[4])) | std::uint32_t(std::uint8_t(bytes[5])) << 8 |
                                   std::uint32_t(std::uint8_t(bytes[6])) << 16 | std::uint32_t(std::uint8_t(bytes[7])) << 24;
        EXPECT_EQ(std::size_t(riff) + 8, bytes.size());
        if (status == 130) {
            // A stopped movie must hold fewer than all 400 frames. 400 raw frames of 40 x 30 px at
            // 3 bytes each make an upper bound on its size.
            EXPECT_LT(bytes.size(), 400u * 40u * 30u * 3u);
        }
    } else {
        // No movie at all is allowed only when the run was stopped.
        EXPECT_EQ(status, 130);
    }
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("~AWTemp"), std::string::npos) << e.path();
}

TEST_F(CliMovie, Refusals) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // These are usage errors (exit 2): a bad size, sound for JPEG frames, an unknown preset, a gap
    // step out of range, and a zero cell count. These fail the run (exit 1): a mosaic too large, a
    // listed frame that is gone, no frame list, and a frame folder with no pictures.
    const std::vector<Case> cases = {
        {Args(dir_ + "/m.avi", "--size 40by30"), 2, "--size needs WxH"},
        {Args(dir_ + "/jpeg", "--wav x.wav"), 2, "--wav needs an AVI movie"},
        {Args(dir_ + "/m.avi", "--preset Loud"), 2, "unknown --preset"},
        {Args(dir_ + "/m.avi", "--gap-step 21"), 2, "--gap-step"},
        {Args(dir_ + "/m.avi", "--set CellCountX=500"), 1, "Please decrease size of mosaic"},
        {"movie --frames '" + dir_ + "/list.txt' --cells '" + dir_ + "/cells' --out '" + dir_ + "/m.avi'", 1,
         "the frame picture \"" + dir_ + "/gone.png\" does not exist"},
        {"movie --frames '" + dir_ + "/nothing' --cells '" + dir_ + "/cells' --out '" + dir_ + "/m.avi'", 1,
         "cannot read the frame list"},
        {"movie --frames '" + dir_ + "/cells' --cells '" + dir_ + "/cells' --out '" + dir_ + "/m.avi' --set CellCountX=0", 2,
         "CellCountX"},
        {"movie --frames '" + dir_ + "/out' --cells '" + dir_ + "/cells' --out '" + dir_ + "/m.avi'", 1,
         "Please select source images"},
    };
    // The list and the empty out folder are made after the cases are built and before they run;
    // the cases only hold the path strings.
    WriteAll(dir_ + "/list.txt", dir_ + "/frames/f0.bmp\n" + dir_ + "/gone.png\n");
    fs::create_directories(dir_ + "/out");
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args, dir_, dir_ + "/err.txt");
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    // No refused run may leave a movie behind.
    EXPECT_FALSE(fs::exists(dir_ + "/m.avi"));
}

} // namespace
