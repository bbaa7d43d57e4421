// Reading the sound track of a movie from a WAV file: the format record and where the samples
// lie. Every chunk's size is checked against the file's size before anything is trusted, so a
// truncated file or one whose sizes lie is refused instead of read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

// The messages a sound track that cannot be used is reported with.
inline constexpr const char* kWavCorrupt =
    "The file could not be read, indicating a corrupt file or an unrecognized format.";
inline constexpr const char* kWavOpenError = "A disk error occurred while opening the audio file.";
inline constexpr const char* kWavReadError = "A disk error occurred while reading the audio file.";

struct TWavAudio {
    // The "fmt " chunk as it stands in the file (a wave format record of 16 bytes or more):
    // an AVI audio stream takes it as its format unchanged.
    std::vector<std::uint8_t> Format;
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
    // The sample bytes: their place in the file and their length (whole blocks only).
    std::uint64_t DataOffset = 0;
    std::uint64_t DataSize = 0;

    std::uint64_t Blocks() const { return BlockAlign ? DataSize / BlockAlign : 0; }
    // Length in seconds.
    double Duration() const { return AvgBytesPerSec ? double(DataSize) / AvgBytesPerSec : 0.0; }
};

struct TWavResult {
    bool Ok = false;
    std::string Message; // one of the messages above when not Ok
    std::string Detail;  // what exactly was wrong, for the log
};

// Reads the header of `fileName` into `audio`. The samples themselves stay in the file.
TWavResult ReadWavFile(const std::string& fileName, TWavAudio& audio);
// The same from bytes in memory (`size` is the whole file's size).
TWavResult ParseWav(const std::uint8_t* data, std::size_t size, TWavAudio& audio);

} // namespace tess
