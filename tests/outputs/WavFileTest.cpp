#include "outputs/WavFile.h"

#include "MovieTestSupport.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using namespace movietest;

// A good file with a stray chunk, then variants of it cut short or with sizes that lie.
std::string GoodWav() {
    std::string list = "LIST";
    Put32(list, 3);
    list += "abc";
    list += '\0'; // the pad byte of an odd chunk
    return MakeWav(8000, 2, Samples(2, 100), list);
}

void SetU32(std::string& s, std::size_t at, std::uint32_t v) {
    std::string b;
    Put32(b, v);
    s.replace(at, 4, b);
}

std::size_t Find(const std::string& s, const char* id) { return s.find(id); }

struct WavCase {
    const char* name;
    std::string bytes;
    bool ok;
};

TEST(WavFile, ChunkSizesAreCheckedAgainstTheFile) {
    const std::string good = GoodWav();
    std::vector<WavCase> cases;
    cases.push_back({"good", good, true});
    cases.push_back({"trailing bytes after the RIFF data", good + "junkjunk", true});
    cases.push_back({"cut in the samples", good.substr(0, good.size() - 50), false});
    cases.push_back({"cut in the header", good.substr(0, 30), false});
    cases.push_back({"empty", "", false});
    {
        std::string s = good;
        SetU32(s, 4, std::uint32_t(good.size())); // RIFF says 8 bytes more than there are
        cases.push_back({"RIFF size past the end", s, false});
    }
    {
        std::string s = good;
        SetU32(s, Find(s, "data") + 4, 0xFFFFFFF0u);
        cases.push_back({"data size past the end", s, false});
    }
    {
        std::string s = good;
        SetU32(s, Find(s, "fmt ") + 4, 0x7FFFFFFFu);
        cases.push_back({"format size past the end", s, false});
    }
    {
        std::string s = good;
        SetU32(s, Find(s, "LIST") + 4, 5000);
        cases.push_back({"other chunk's size past the end", s, false});
    }
    {
        std::string s = good;
        SetU32(s, Find(s, "fmt ") + 4, 8);
        cases.push_back({"format chunk too short", s, false});
    }
    {
        std::string s = good;
        s.replace(Find(s, "data"), 4, "dat_");
        cases.push_back({"no data chunk", s, false});
    }
    {
        std::string s = good;
        s.replace(8, 4, "AVI ");
        cases.push_back({"not a WAVE", s, false});
    }
    {
        std::string s = good;
        s[Find(s, "fmt ") + 8 + 12] = 3; // block size 3 for 2 channels of 16 bits
        cases.push_back({"PCM block size that does not match", s, false});
    }
    // Only PCM is copied in: a tag naming another format over PCM samples (MP3's 0x55, as a
    // tool mislabels them) would give a stream no player decodes.
    for (const std::uint16_t tag : {0x55, 0x03, 0x02, 0x11, 0x00}) {
        std::string s = good;
        s[Find(s, "fmt ") + 8] = char(tag & 0xFF);
        s[Find(s, "fmt ") + 9] = char(tag >> 8);
        cases.push_back({"a format that is not PCM", s, false});
    }
    {
        std::string s = good;
        s[Find(s, "fmt ") + 8 + 2] = 0; // no channels
        s[Find(s, "fmt ") + 8 + 3] = 0;
        cases.push_back({"zero channels", s, false});
    }
    TempDir dir;
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "s.wav";
        WriteAll(path, c.bytes);
        TWavAudio audio;
        const TWavResult r = ReadWavFile(path, audio);
        EXPECT_EQ(r.Ok, c.ok) << r.Detail;
        TWavAudio fromMemory;
        EXPECT_EQ(ParseWav(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), fromMemory).Ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(audio.Channels, 2);
            EXPECT_EQ(audio.SamplesPerSec, 8000u);
            EXPECT_EQ(audio.BlockAlign, 4);
            EXPECT_EQ(audio.DataSize, 400u);
            EXPECT_EQ(audio.Format.size(), 16u);
            EXPECT_EQ(good.substr(std::size_t(audio.DataOffset), 400), Samples(2, 100));
        } else {
            EXPECT_EQ(r.Message, kWavCorrupt);
        }
    }
}

// The extensible format record is taken when its sub-format is PCM's, and only then.
TEST(WavFile, ExtensibleFormatsAreTakenWhenTheirSubFormatIsPcm) {
    std::string fmt;
    Put16(fmt, 0xFFFE);
    Put16(fmt, 2);
    Put32(fmt, 8000);
    Put32(fmt, 32000);
    Put16(fmt, 4);
    Put16(fmt, 16);
    Put16(fmt, 22);   // extra bytes
    Put16(fmt, 16);   // valid bits
    Put32(fmt, 3);    // channel mask
    const std::string pcm("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    for (const bool isPcm : {true, false}) {
        SCOPED_TRACE(isPcm);
        std::string body = "WAVEfmt ";
        Put32(body, 40);
        body += fmt + (isPcm ? pcm : std::string("\x55") + pcm.substr(1));
        body += "data";
        Put32(body, 400);
        body += Samples(2, 100);
        std::string file = "RIFF";
        Put32(file, std::uint32_t(body.size()));
        file += body;
        TWavAudio audio;
        const TWavResult r = ParseWav(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), audio);
        EXPECT_EQ(r.Ok, isPcm) << r.Detail;
        if (!isPcm) {
            EXPECT_NE(r.Detail.find("not PCM"), std::string::npos) << r.Detail;
        }
    }
}

TEST(WavFile, FilesThatCannotBeOpenedSaySo) {
    TempDir dir;
    TWavAudio audio;
    for (const std::string& path : {dir / "missing.wav", dir.Path()}) {
        const TWavResult r = ReadWavFile(path, audio);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, kWavOpenError) << path;
    }
}

TEST(WavFile, AnOddDataSizeKeepsWholeBlocks) {
    // 10 bytes of 4-byte blocks: the half block at the end is not a sample.
    TWavAudio audio;
    const std::string bytes = MakeWav(8000, 2, Samples(2, 2) + "ab");
    ASSERT_TRUE(ParseWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), audio).Ok);
    EXPECT_EQ(audio.DataSize, 8u);
    EXPECT_EQ(audio.Blocks(), 2u);
}

} // namespace
} // namespace tess
