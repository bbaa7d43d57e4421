// TAviWriter: writes a movie of uncompressed 24-bit frames, with an optional sound track copied
// from a WAV file, as an AVI file of our own making.
//
// The file is an AVI 2.0 (OpenDML) file that AVI 1.0 readers can also play: the first RIFF
// "AVI " part carries the headers, the first frames and the classic "idx1" index; when it
// reaches 1 GB the movie goes on in RIFF "AVIX" parts. Every part ends its "movi" list with a
// standard index ("ix00" for the frames, "ix01" for the sound) that the streams' super indexes
// ("indx") point to, and "dmlh" holds the whole frame count, so files past 1, 2 and 4 GB play.
//
// The file grows in a work file in the private cache folder and takes its name only when
// SaveMovie finishes it: a stop, a failure or a writer destroyed before SaveMovie leaves no
// file at FileName, never a broken one.
//
// Calling order: set the properties, ClearStreams, OpenVideo, AddFrame per frame, CloseVideo,
// SaveMovie. Failures raise TAviError with the message the user sees.
#pragma once

#include "imaging/FastDIB.h"
#include "outputs/WavFile.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {

class TAviError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kAviWavNameMessage = "WavFileName must name a file with the .wav extension";

// A frame rate as the exact fraction rate / scale frames per second. The rates of NTSC
// television (23.976, 29.97, 59.94) are 24000, 30000 and 60000 over 1001, so that sound and
// picture stay in step over a long movie; whole rates are n / 1; others are kept to 1/1000.
struct TFrameRate {
    std::uint32_t Rate = 25;
    std::uint32_t Scale = 1;
    double Value() const { return Scale ? double(Rate) / Scale : 0.0; }
};
TFrameRate ExactFrameRate(double framesPerSecond);

class TAviWriter {
public:
    TAviWriter();
    ~TAviWriter(); // a movie not saved is thrown away with its work file
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    int Height;          // frame height in pixels
    int Width;           // frame width in pixels
    bool Stretch = true; // frames of another size are stretched to Width x Height
    std::string FileName;

    // One frame's duration in milliseconds: the rate becomes 1000 / FrameTime frames per second.
    int FrameTime() const { return frameTime_; }
    void SetFrameTime(int milliseconds);
    // The exact rate (see TFrameRate); FrameTime follows with its fraction cut off.
    void SetFrameRate(TFrameRate rate);
    TFrameRate FrameRate() const { return rate_; }

    // The sound track: only a name ending in ".wav" (any case) is accepted; setting a name
    // that differs only in case changes nothing.
    const std::string& WavFileName() const { return wavFileName_; }
    void SetWavFileName(const std::string& name);

    void ClearStreams();
    void OpenVideo();
    void AddFrame(const TFastDIB& frame);
    void CloseVideo();
    void SaveMovie();

    int FramesWritten() const { return frames_; }
    // Why the sound track was left out (empty when there is none or it was written). The movie
    // is written without sound then; the reason is also logged.
    const std::string& AudioMessage() const { return audioMessage_; }
    // The work file while the movie is open (empty otherwise).
    const std::string& WorkFileName() const { return workName_; }

    // The size at which a RIFF part is closed and the next begins (1 GB; tests lower it to
    // see many parts in a small file).
    void SetPartLimit(std::uint64_t bytes) { partLimit_ = bytes; }

private:
    struct TChunk {
        std::uint64_t DataPos; // where the chunk's data begins in the file
        std::uint32_t Size;
    };
    struct TSuperEntry {
        std::uint64_t Offset;
        std::uint32_t Size;
        std::uint32_t Duration;
    };
    struct TStream {
        char Id[4];
        std::vector<TChunk> PartChunks; // chunks of the RIFF part being written
        std::vector<TSuperEntry> Super;
        std::uint64_t Units = 0;        // frames, or sound blocks
        std::uint32_t MaxChunk = 0;
    };
    struct TOldIndexEntry {
        char Id[4];
        std::uint32_t Offset; // from the "movi" list's type field
        std::uint32_t Size;
    };

    void LoadAudio();
    void WriteAudioUpTo(std::uint64_t blocks);
    void WriteChunk(TStream& stream, const std::uint8_t* data, std::uint32_t size, std::uint64_t units);
    void BeginPart();
    void EndPart();
    void WriteHeaders();
    void Append(const void* data, std::size_t size);
    void PutAt(std::uint64_t pos, const void* data, std::size_t size);
    void PatchSize(std::uint64_t chunkPos, std::uint64_t endPos);
    void ThrowWrite(const char* what, int error);
    void Discard();
    bool HasAudio() const { return audioStream_; }

    int frameTime_ = 1000;
    TFrameRate rate_{1000, 1000};
    std::string wavFileName_;
    std::string audioMessage_;
    std::uint64_t partLimit_ = std::uint64_t(1) << 30;

    std::string workName_;
    int fd_ = -1;
    std::uint64_t pos_ = 0; // end of what was written
    int frames_ = 0;
    int part_ = 0;
    std::uint64_t partStart_ = 0, moviStart_ = 0;
    int firstPartFrames_ = 0;
    std::uint64_t firstPartEnd_ = 0; // end of the first RIFF part once it is closed
    bool closed_ = false;

    TStream video_{};
    TStream audio_{};
    std::vector<TOldIndexEntry> oldIndex_;

    TWavAudio wav_;
    int audioFd_ = -1;          // the WAV file while sound is still to be copied
    bool audioStream_ = false;  // the movie has a sound stream
    std::uint64_t audioDone_ = 0; // bytes of sound copied so far

    std::vector<std::uint8_t> buffer_;
};

} // namespace tess
