#include "outputs/WavFile.h"

#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// PCM: the tag 1, or the extensible format (0xFFFE) whose sub-format is PCM's.
bool IsPcmFormat(const std::vector<std::uint8_t>& f) {
    const std::uint16_t tag = std::uint16_t(f[0] | f[1] << 8);
    if (tag == 1) return true;
    if (tag != 0xFFFE || f.size() < 40) return false;
    static constexpr std::uint8_t kPcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    return std::memcmp(f.data() + 24, kPcm, 16) == 0;
}

// A format record longer than this is not a sound format we could copy.
constexpr std::uint32_t kMaxFormatSize = 1024;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Reads `n` bytes at `offset`; false when they are not all there or the read failed.
using TReadAt = std::function<bool(std::uint64_t offset, void* to, std::size_t n, bool& ioError)>;

TWavResult Corrupt(std::string detail) { return {false, kWavCorrupt, std::move(detail)}; }

TWavResult Walk(std::uint64_t fileSize, const TReadAt& readAt, TWavAudio& audio) {
    audio = TWavAudio{};
    bool ioError = false;
    auto failed = [&](const char* what) {
        return ioError ? TWavResult{false, kWavReadError, what} : Corrupt(what);
    };
    std::uint8_t head[12];
    if (fileSize < 12 || !readAt(0, head, 12, ioError)) return failed("shorter than a RIFF header");
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Corrupt("not a RIFF WAVE file");
    // The RIFF chunk may end before the file does (trailing bytes are ignored) but not after.
    const std::uint64_t riffEnd = 8 + std::uint64_t(Le32(head + 4));
    if (riffEnd > fileSize) return Corrupt("the RIFF size runs past the end of the file");
    if (riffEnd < 12) return Corrupt("the RIFF size is smaller than its header");

    bool haveFormat = false, haveData = false;
    std::uint64_t pos = 12;
    while (pos + 8 <= riffEnd) {
        std::uint8_t chunk[8];
        if (!readAt(pos, chunk, 8, ioError)) return failed("a chunk header cannot be read");
        const std::uint64_t size = Le32(chunk + 4);
        const std::uint64_t body = pos + 8;
        if (body + size > riffEnd) return Corrupt("a chunk's size runs past the end of the RIFF data");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat) return Corrupt("two format chunks");
            if (size < 16 || size > kMaxFormatSize) return Corrupt("the format chunk has an impossible size");
            audio.Format.resize(std::size_t(size));
            if (!readAt(body, audio.Format.data(), std::size_t(size), ioError)) return failed("the format chunk cannot be read");
            const std::uint8_t* f = audio.Format.data();
            audio.FormatTag = Le16(f);
            audio.Channels = Le16(f + 2);
            audio.SamplesPerSec = Le32(f + 4);
            audio.AvgBytesPerSec = Le32(f + 8);
            audio.BlockAlign = Le16(f + 12);
            audio.BitsPerSample = Le16(f + 14);
            // The extra bytes a longer record announces must be inside it.
            if (size >= 18 && 18 + std::uint64_t(Le16(f + 16)) > size)
                return Corrupt("the format's extra bytes run past its chunk");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (haveData) return Corrupt("two data chunks");
            audio.DataOffset = body;
            audio.DataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even length; a missing pad after the last one is tolerated.
        pos = body + size + (size & 1);
    }
    if (!haveFormat) return Corrupt("no format chunk");
    if (!haveData) return Corrupt("no data chunk");
    if (audio.Channels == 0 || audio.SamplesPerSec == 0 || audio.AvgBytesPerSec == 0 || audio.BlockAlign == 0)
        return Corrupt("the format has a zero channel count, rate or block size");
    // Only PCM sound is copied in: a movie player decodes a stream by the format the tag names,
    // and a tag that names MP3 (or anything else) over samples of another kind plays as noise
    // or not at all.
    if (!IsPcmFormat(audio.Format)) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04X", unsigned(audio.FormatTag));
        return Corrupt(std::string("the sound's format (tag ") + tag + ") is not PCM");
    }
    // A PCM format must agree with itself, or the stream's clock would be wrong.
    {
        const std::uint32_t block = std::uint32_t(audio.Channels) * ((audio.BitsPerSample + 7u) / 8u);
        if (audio.BitsPerSample == 0 || block != audio.BlockAlign ||
            std::uint64_t(audio.SamplesPerSec) * audio.BlockAlign != audio.AvgBytesPerSec)
            return Corrupt("the PCM format's block size or byte rate do not match its samples");
    }
    audio.DataSize -= audio.DataSize % audio.BlockAlign;
    return {true, {}, {}};
}

} // namespace

TWavResult ParseWav(const std::uint8_t* data, std::size_t size, TWavAudio& audio) {
    return Walk(size, [&](std::uint64_t offset, void* to, std::size_t n, bool&) {
        if (offset > size || n > size - offset) return false;
        std::memcpy(to, data + offset, n);
        return true;
    }, audio);
}

TWavResult ReadWavFile(const std::string& fileName, TWavAudio& audio) {
    audio = TWavAudio{};
    std::string why;
    const int fd = OpenRegularFileForReading(fileName, &why);
    if (fd < 0) return {false, kWavOpenError, fileName + ": " + why};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return {false, kWavOpenError, fileName + ": " + std::strerror(e)};
    }
    const TWavResult result = Walk(std::uint64_t(st.st_size), [fd](std::uint64_t offset, void* to, std::size_t n, bool& ioError) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd, static_cast<char*>(to) + done, n - done, off_t(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ioError = true;
            if (got <= 0) return false;
            done += std::size_t(got);
        }
        return true;
    }, audio);
    ::close(fd);
    TWavResult out = result;
    if (!out.Ok) out.Detail = fileName + ": " + out.Detail;
    return out;
}

} // namespace tess
