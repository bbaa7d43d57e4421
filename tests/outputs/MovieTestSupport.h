// Throw-away folders, WAV fixtures made in the test, a RIFF chunk walker, and ffprobe/ffmpeg
// as the independent reader of the movies we write.
#pragma once

#include "imaging/FastDIB.h"
#include "workspace/TestHome.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace tess::movietest {

// The shared throw-away folder and file helpers of the tests.
using TempDir = test::TempHome;
using test::ReadAll;
using test::WriteAll;

// Runs a shell command; its stdout, and the exit status in *status.
inline std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 65536> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int raw = pclose(p);
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

inline bool HaveFfmpeg() {
    int a = -1, b = -1;
    Shell("ffprobe -version >/dev/null 2>&1", &a);
    Shell("ffmpeg -version >/dev/null 2>&1", &b);
    return a == 0 && b == 0;
}

// ffprobe's answer for one stream: "codec_type,codec_name,width,height,r_frame_rate,nb_read_frames".
inline std::string ProbeStream(const std::string& file, const std::string& stream,
                               const std::string& entries =
                                   "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames") {
    std::string out = Shell("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries " + entries +
                          " -of csv=p=0 '" + file + "' 2>&1");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Every frame as ffmpeg decodes it: top-down rows of blue, green, red bytes, not padded.
inline std::string DecodeFrames(const std::string& file, int* status = nullptr) {
    return Shell("ffmpeg -v error -i '" + file + "' -map 0:v -f rawvideo -pix_fmt bgr24 - 2>/dev/null", status);
}

// The same layout for a bitmap of ours.
inline std::string TopDownBgr(const TFastDIB& bmp) {
    std::string out;
    for (int y = 0; y < bmp.Height(); ++y)
        out.append(reinterpret_cast<const char*>(bmp.Line(y)), std::size_t(bmp.Width()) * 3);
    return out;
}

// A frame whose every pixel depends on its place and the frame's number.
inline TFastDIB PatternFrame(int width, int height, int number) {
    TFastDIB bmp(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.SetPixel(height - 1 - y, x, MakePixel(x * 7 + number * 13, y * 11 + number, (x ^ y) * 5 + number * 3));
    return bmp;
}

inline void Put16(std::string& s, std::uint16_t v) { s += char(v & 255), s += char(v >> 8); }
inline void Put32(std::string& s, std::uint32_t v) { Put16(s, std::uint16_t(v)), Put16(s, std::uint16_t(v >> 16)); }

// 16-bit PCM samples of a saw tooth.
inline std::string Samples(int channels, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c) Put16(s, std::uint16_t((i * 97 + c * 1000) & 0xFFFF));
    return s;
}

// A WAV file's bytes: "fmt " (16-bit PCM) and "data" chunks, with any extra chunks before data.
inline std::string MakeWav(int rate, int channels, const std::string& samples, const std::string& extra = {}) {
    std::string fmt;
    Put16(fmt, 1);
    Put16(fmt, std::uint16_t(channels));
    Put32(fmt, std::uint32_t(rate));
    Put32(fmt, std::uint32_t(rate * channels * 2));
    Put16(fmt, std::uint16_t(channels * 2));
    Put16(fmt, 16);
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, std::uint32_t(fmt.size()));
    body += fmt;
    body += extra;
    body += "data";
    Put32(body, std::uint32_t(samples.size()));
    body += samples;
    if (samples.size() & 1) body += '\0';
    std::string file = "RIFF";
    Put32(file, std::uint32_t(body.size()));
    return file + body;
}

inline std::uint32_t Get32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 16) | (std::uint32_t(std::uint8_t(s[at + 3])) << 24);
}

// One chunk of a RIFF file: its id ("LIST"/"RIFF" show as "LIST:movi"), place and size.
struct Chunk {
    std::string Id;
    std::size_t Pos, Size;
};

// Every chunk, depth first; false when a size runs past its parent (a broken file).
inline bool WalkRiff(const std::string& f, std::size_t from, std::size_t to, std::vector<Chunk>& out) {
    std::size_t pos = from;
    while (pos + 8 <= to) {
        std::string id = f.substr(pos, 4);
        const std::size_t size = Get32(f, pos + 4);
        if (pos + 8 + size > to) return false;
        if (id == "RIFF" || id == "LIST") {
            out.push_back({id + ":" + f.substr(pos + 8, 4), pos, size});
            if (!WalkRiff(f, pos + 12, pos + 8 + size, out)) return false;
        } else {
            out.push_back({id, pos, size});
        }
        pos += 8 + size + (size & 1);
    }
    return pos == to || pos == to + 1;
}

inline int CountChunks(const std::vector<Chunk>& chunks, const std::string& id) {
    int n = 0;
    for (const Chunk& c : chunks) n += c.Id == id;
    return n;
}

} // namespace tess::movietest
