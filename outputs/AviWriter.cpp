/*
 * Writes an uncompressed 24-bit AVI movie in OpenDML form, with sound from a WAV file laid between
 * the frames, into a private work file, then gives the finished file its name. OpenVideo makes the
 * work file, writes provisional headers into a fixed room at its start and begins the first RIFF
 * part. AddFrame brings each frame to the set size and hands it to WriteChunk, which appends
 * chunks, remembers them per stream and closes the part through EndPart when the part would grow
 * too large. SaveMovie adds the remaining sound and ends the last part, then rewrites the headers
 * with the final counts before linking or copying the file to FileName. Discard closes every
 * handle and removes the work file, and the destructor calls it.
 */
#include "outputs/AviWriter.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/WorkFolder.h"
#include "imaging/Resize.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// The headers take a fixed room at the start of the file, so that they can be written again
// with the final counts once the movie is done; the frames begin after it.
constexpr std::uint64_t kMoviStart = 12288;
// Entries of a stream's super index: one per RIFF part of up to 1 GB.
constexpr std::uint32_t kSuperEntries = 256;
// Written into every idx1 entry, video and sound alike, so every chunk is listed as a key frame.
constexpr std::uint32_t kAviIfKeyFrame = 0x10;
// The has-index and trust-chunk-type flags are always set; the interleaved flag is set only when a
// sound stream is present.
constexpr std::uint32_t kAvifHasIndex = 0x10, kAvifIsInterleaved = 0x100, kAvifTrustCkType = 0x800;

// Little-endian record building.
class TBytes {
public:
    void U8(std::uint8_t v) { b_.push_back(v); }
    // Values go low byte first: U32(0x12345678) appends 78 56 34 12.
    void U16(std::uint16_t v) { U8(std::uint8_t(v)), U8(std::uint8_t(v >> 8)); }
    void U32(std::uint32_t v) { U16(std::uint16_t(v)), U16(std::uint16_t(v >> 16)); }
    void U64(std::uint64_t v) { U32(std::uint32_t(v)), U32(std::uint32_t(v >> 32)); }
    void Id(const char* id) { b_.insert(b_.end(), id, id + 4); }
    void Raw(const std::uint8_t* p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
    void Zeros(std::size_t n) { b_.insert(b_.end(), n, 0); }
    // Opens a chunk ("LIST" with a type, or a plain one); Close patches its size.
    std::size_t Open(const char* id, const char* listType = nullptr) {
        // Returns the chunk's start offset, which Close needs to patch it; the size field starts
        // as 0.
        const std::size_t at = b_.size();
        Id(id);
        U32(0);
        if (listType) Id(listType);
        return at;
    }
    // Pads to an even length first, then stores in the size every byte after the 8-byte id and
    // size field, pad byte included.
    void Close(std::size_t at) {
        if (b_.size() & 1) U8(0);
        const std::uint32_t size = std::uint32_t(b_.size() - at - 8);
        for (int i = 0; i < 4; ++i) b_[at + 4 + std::size_t(i)] = std::uint8_t(size >> (8 * i));
    }
    std::size_t Size() const { return b_.size(); }
    const std::vector<std::uint8_t>& Data() const { return b_; }

private:
    std::vector<std::uint8_t> b_;
};

// Reads the octal mask from the "Umask:" line of /proc/self/status, which leaves the process mask
// as it is, unlike querying it through umask(). When the file or the line is missing it gives 022.
mode_t ProcessUmaskValue() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

// Loops because write may take fewer bytes than asked. EINTR retries; a zero or negative result
// gives false, and errno may then be 0, which Append turns into ENOSPC.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// Uses pread, so the file's own position is not moved. A read that returns 0 before `size` bytes
// are read, at end of file, gives false.
bool ReadAllAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// ".wav" names compare without case.
std::string Folded(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Eight upper-case hex digits, e.g. 28 gives "0000001C".
std::string Hex8(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Copies a finished work file to a name on another file system, through a temporary file
// beside it, so that the name shows either nothing or the whole movie.
bool CopyIntoPlace(int from, const std::string& target, std::string& why) {
    // Reads with pread from offset 0 in 1 MiB blocks until a read returns 0, so the position of
    // `from` does not matter. CommitNew refuses a name that exists by then, the same no-replace
    // rule that link keeps.
    TAtomicFile out(target);
    if (!out.IsOpen()) {
        why = out.Error();
        return false;
    }
    std::vector<char> block(std::size_t(1) << 20);
    std::uint64_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        if (!out.Write(block.data(), std::size_t(n))) {
            why = out.Error();
            return false;
        }
        offset += std::uint64_t(n);
    }
    if (!out.CommitNew()) {
        why = out.NameTaken() ? "a file of that name appeared meanwhile" : out.Error();
        return false;
    }
    return true;
}

} // namespace

// Examples: 29.97 lies within 0.006 of 30000/1001 = 29.97003 and gives {30000, 1001}; 25.0 gives
// {25, 1}; 12.5 gives 12500/1000, reduced by the gcd 500 to {25, 2}. NaN, non-positive, infinite
// or above 1000 gives {25, 1}.
TFrameRate ExactFrameRate(double fps) {
    if (!(fps > 0) || !std::isfinite(fps) || fps > 1000) return {25, 1};
    for (const std::uint32_t whole : {24u, 30u, 60u, 120u}) {
        const double ntsc = whole * 1000.0 / 1001.0;
        if (std::fabs(fps - ntsc) < 0.006) return {whole * 1000, 1001};
    }
    if (std::fabs(fps - std::round(fps)) < 1e-9) return {std::uint32_t(std::lround(fps)), 1};
    std::uint32_t rate = std::uint32_t(std::lround(fps * 1000)), scale = 1000;
    const std::uint32_t g = std::gcd(rate, scale);
    return {rate / g, scale / g};
}

// The default size is 192 x 108 until the caller sets Width and Height.
TAviWriter::TAviWriter() : Height(1080 / 10), Width(1920 / 10) {}

TAviWriter::~TAviWriter() { Discard(); }

// At least 1 ms. The rate is 1000/ms: 40 ms gives {1000, 40}, i.e. 25 frames a second.
void TAviWriter::SetFrameTime(int milliseconds) {
    frameTime_ = std::max(1, milliseconds);
    rate_ = {1000, std::uint32_t(frameTime_)};
}

void TAviWriter::SetFrameRate(TFrameRate rate) {
    if (rate.Rate == 0 || rate.Scale == 0) rate = {25, 1};
    rate_ = rate;
    // frameTime_ is truncated: {30000, 1001} gives 1000 x 1001 / 30000 = 33.37, so 33 ms.
    frameTime_ = std::max(1, int(1000.0 * rate.Scale / rate.Rate));
}

// A name equal to the present one in any case returns at once. Any other name must end in ".wav"
// in any case or it throws, so an empty name is accepted only while no name is set.
void TAviWriter::SetWavFileName(const std::string& name) {
    const std::string folded = Folded(name);
    if (folded == Folded(wavFileName_)) return;
    if (folded.size() < 4 || folded.compare(folded.size() - 4, 4, ".wav") != 0) throw TAviError(kAviWavNameMessage);
    wavFileName_ = name;
}

// Resets counts and indexes; "00db" marks uncompressed frames of stream 0 and "01wb" sound of
// stream 1.
void TAviWriter::ClearStreams() {
    video_ = TStream{};
    audio_ = TStream{};
    std::memcpy(video_.Id, "00db", 4);
    std::memcpy(audio_.Id, "01wb", 4);
}

// Can be called again and again: handles go to -1 and the name is cleared. Unlinking here means an
// unsaved movie leaves no file behind.
void TAviWriter::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!workName_.empty()) ::unlink(workName_.c_str());
    workName_.clear();
    if (audioFd_ >= 0) ::close(audioFd_);
    audioFd_ = -1;
    audioStream_ = false;
}

// The error number is appended as eight hex digits.
void TAviWriter::ThrowWrite(const char* what, int error) {
    throw TAviError(std::string(what) + Hex8(std::uint32_t(error)));
}

// pos_ mirrors the descriptor's own write position, which OpenVideo sets with lseek. Every
// appended byte must pass here or WriteChunk's offsets go wrong.
void TAviWriter::Append(const void* data, std::size_t size) {
    if (!WriteAll(fd_, data, size)) ThrowWrite("Failed to add frame to AVI. Err=", errno ? errno : ENOSPC);
    pos_ += size;
}

// pwrite leaves the append position untouched, so headers and sizes can be patched while frames
// are still being added.
void TAviWriter::PutAt(std::uint64_t pos, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, off_t(pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw TAviError("Unable to write output file");
        p += n, pos += std::uint64_t(n), size -= std::size_t(n);
    }
}

// The size excludes the 8-byte header: a chunk at 100 that ends at 1108 gets 1000.
void TAviWriter::PatchSize(std::uint64_t chunkPos, std::uint64_t endPos) {
    const std::uint32_t size = std::uint32_t(endPos - chunkPos - 8);
    const std::uint8_t b[4] = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                               std::uint8_t(size >> 24)};
    PutAt(chunkPos + 4, b, 4);
}

void TAviWriter::OpenVideo() {
    Discard();
    // Width x Height is computed in 64 bits so the 2^28-pixel limit cannot overflow.
    if (Width <= 0 || Height <= 0 || std::int64_t(Width) * Height > (std::int64_t(1) << 28))
        throw TAviError("Failed to create AVI video work file");
    const std::string folder = PrivateCacheFolder();
    if (folder.empty()) throw TAviError("Failed to create AVI video work file");
    // One work file per movie being made, so that two movies at once do not share one.
    std::string name = folder + "~AWTemp." + std::to_string(::getpid()) + ".XXXXXX";
    // mkstemp replaces the six X's and creates the file.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        LogError("OpenVideo", name + ": " + std::strerror(errno));
        throw TAviError("Failed to create AVI video work file");
    }
    fd_ = fd;
    workName_ = name;
    pos_ = 0;
    frames_ = 0;
    part_ = 0;
    firstPartFrames_ = 0;
    firstPartEnd_ = 0;
    closed_ = false;
    oldIndex_.clear();
    audioDone_ = 0;
    audioMessage_.clear();
    ClearStreams();
    try {
        WriteHeaders();
        // WriteHeaders fills exactly kMoviStart bytes; lseek is needed because PutAt did not move
        // the descriptor.
        pos_ = kMoviStart;
        if (::lseek(fd_, off_t(pos_), SEEK_SET) < 0) ThrowWrite("Failed to create AVI video stream. Err=", errno);
        BeginPart();
        // The sound is read now so that it can be laid between the frames as they come.
        if (!wavFileName_.empty()) LoadAudio();
    } catch (...) {
        Discard();
        throw;
    }
}

// Runs once per stream. A bad or unreadable WAV file records audioMessage_ and returns without
// throwing, so the movie goes on without sound.
void TAviWriter::LoadAudio() {
    if (HasAudio() || wavFileName_.empty()) return;
    const TWavResult read = ReadWavFile(wavFileName_, wav_);
    if (!read.Ok) {
        audioMessage_ = read.Message;
        LogError("LoadAudio", read.Message + " " + read.Detail);
        return;
    }
    std::string why;
    audioFd_ = OpenRegularFileForReading(wavFileName_, &why);
    if (audioFd_ < 0) {
        audioMessage_ = kWavOpenError;
        LogError("LoadAudio", audioMessage_ + " " + wavFileName_ + ": " + why);
        return;
    }
    audioStream_ = true;
}

// For part 0 the RIFF "AVI " header already sits at offset 0 among the headers, so partStart_ is 0
// and only the "movi" list is appended at kMoviStart. Later parts append "RIFF"/"AVIX" first, so
// moviStart_ lies 12 bytes past pos_.
void TAviWriter::BeginPart() {
    partStart_ = pos_;
    TBytes b;
    b.Id("RIFF");
    b.U32(0);
    b.Id(part_ == 0 ? "AVI " : "AVIX");
    if (part_ == 0) {
        // The first part's headers are already in the room before kMoviStart.
        partStart_ = 0;
        b = TBytes{};
    }
    moviStart_ = pos_ + b.Size();
    b.Id("LIST");
    b.U32(0);
    b.Id("movi");
    Append(b.Data().data(), b.Size());
}

void TAviWriter::WriteChunk(TStream& stream, const std::uint8_t* data, std::uint32_t size, std::uint64_t units) {
    // Room this part still needs for its indexes after this chunk.
    const std::uint64_t indexRoom = 64 + 8 * (video_.PartChunks.size() + audio_.PartChunks.size() + 1) +
                                    (part_ == 0 ? 16 * (oldIndex_.size() + 1) + 8 : 0);
    // A new part starts only when this part already holds a chunk, so a chunk larger than the
    // limit is still written, alone in its part. Parts are capped at kSuperEntries, the super
    // index's slot count.
    if (pos_ - partStart_ + 8 + size + 1 + indexRoom > partLimit_ &&
        !(video_.PartChunks.empty() && audio_.PartChunks.empty())) {
        EndPart();
        ++part_;
        if (part_ >= int(kSuperEntries)) throw TAviError("Failed to add frame to AVI. Err=" + Hex8(EFBIG));
        BeginPart();
    }
    TBytes head;
    head.Id(stream.Id);
    head.U32(size);
    Append(head.Data().data(), head.Size());
    const std::uint64_t dataPos = pos_;
    Append(data, size);
    // Odd data gets a zero pad byte; the indexes keep the unpadded size.
    if (size & 1) Append("", 1);
    stream.PartChunks.push_back({dataPos, size});
    stream.Units += units;
    stream.MaxChunk = std::max(stream.MaxChunk, size);
    if (part_ == 0) {
        TOldIndexEntry e{};
        std::memcpy(e.Id, stream.Id, 4);
        // idx1 offsets count from the "movi" fourcc to the chunk header: the first chunk has its
        // header at kMoviStart + 12, so its offset is 12288 + 12 - (12288 + 8) = 4.
        e.Offset = std::uint32_t(dataPos - 8 - (moviStart_ + 8));
        e.Size = size;
        oldIndex_.push_back(e);
    }
}

// Each ix entry holds the data offset relative to partStart_, the base stored in its header. The
// duration is counted in frames for video and in blocks for sound. Its super entry keeps the ix
// chunk's position, size and duration for WriteHeaders. Then the "movi" list size is patched, part
// 0 gets its idx1 after the list, and the RIFF size is patched last.
void TAviWriter::EndPart() {
    // A standard index per stream at the end of the part's "movi" list.
    for (TStream* s : {&video_, &audio_}) {
        if (s->PartChunks.empty()) continue;
        const bool isVideo = s == &video_;
        TBytes ix;
        const std::size_t at = ix.Open(isVideo ? "ix00" : "ix01");
        ix.U16(2);  // longs per entry
        ix.U8(0);   // sub-type
        ix.U8(1);   // an index of chunks
        ix.U32(std::uint32_t(s->PartChunks.size()));
        ix.Id(s->Id);
        ix.U64(partStart_); // offsets below count from here
        ix.U32(0);
        std::uint64_t duration = 0;
        for (const TChunk& c : s->PartChunks) {
            ix.U32(std::uint32_t(c.DataPos - partStart_));
            ix.U32(c.Size); // the high bit clear: every chunk is a key frame
            duration += isVideo ? 1 : (wav_.BlockAlign ? c.Size / wav_.BlockAlign : 0);
        }
        ix.Close(at);
        s->Super.push_back({pos_, std::uint32_t(ix.Size()), std::uint32_t(duration)});
        Append(ix.Data().data(), ix.Size());
        s->PartChunks.clear();
    }
    PatchSize(moviStart_, pos_);
    if (part_ == 0) {
        // The main header's frame count covers only the first part once it is closed; dmlh carries
        // the total.
        firstPartFrames_ = frames_;
        firstPartEnd_ = 0; // set below, once the old index is in
        TBytes idx;
        const std::size_t at = idx.Open("idx1");
        for (const TOldIndexEntry& e : oldIndex_) {
            idx.Id(e.Id);
            idx.U32(kAviIfKeyFrame);
            idx.U32(e.Offset);
            idx.U32(e.Size);
        }
        idx.Close(at);
        Append(idx.Data().data(), idx.Size());
        oldIndex_.clear();
        firstPartEnd_ = pos_;
    }
    PatchSize(partStart_, pos_);
}

// Called twice: at open with zero counts to take the room, and at save with the final counts. The
// super indexes always hold kSuperEntries slots, so both calls produce the same size.
void TAviWriter::WriteHeaders() {
    const bool audio = HasAudio();
    const std::uint32_t frameBytes = std::uint32_t(TFastDIB::StrideFor(Width, 24)) * std::uint32_t(Height);
    const std::uint32_t totalFrames = std::uint32_t(frames_);
    TBytes b;
    const std::size_t riff = b.Open("RIFF", "AVI ");
    const std::size_t hdrl = b.Open("LIST", "hdrl");
    const std::size_t avih = b.Open("avih");
    // Microseconds per frame: {25, 1} gives 40000.
    b.U32(std::uint32_t(std::llround(1e6 * rate_.Scale / rate_.Rate)));
    // Bytes per second of picture plus sound, capped at 32 bits.
    b.U32(std::uint32_t(std::min<std::uint64_t>(0xFFFFFFFFu, std::uint64_t(frameBytes) * rate_.Rate / rate_.Scale +
                                                                   (audio ? wav_.AvgBytesPerSec : 0))));
    b.U32(0);
    b.U32(kAvifHasIndex | kAvifTrustCkType | (audio ? kAvifIsInterleaved : 0));
    b.U32(firstPartEnd_ ? std::uint32_t(firstPartFrames_) : totalFrames);
    b.U32(0);
    b.U32(audio ? 2 : 1);
    // Suggested buffer: the larger of a frame and the largest sound chunk, each with its 8-byte
    // header.
    b.U32(std::max(frameBytes + 8, audio_.MaxChunk + 8));
    b.U32(std::uint32_t(Width));
    b.U32(std::uint32_t(Height));
    b.Zeros(16);
    b.Close(avih);

    auto superIndex = [&](const TStream& s) {
        const std::size_t at = b.Open("indx");
        b.U16(4);  // longs per entry
        b.U8(0);   // sub-type
        b.U8(0);   // an index of indexes
        b.U32(std::uint32_t(s.Super.size()));
        b.Id(s.Id);
        b.Zeros(12);
        for (std::uint32_t i = 0; i < kSuperEntries; ++i) {
            if (i < s.Super.size()) {
                b.U64(s.Super[i].Offset);
                b.U32(s.Super[i].Size);
                b.U32(s.Super[i].Duration);
            } else {
                b.Zeros(16);
            }
        }
        b.Close(at);
    };

    // The picture: uncompressed bottom-up 24-bit frames.
    {
        const std::size_t strl = b.Open("LIST", "strl");
        const std::size_t strh = b.Open("strh");
        b.Id("vids");
        b.U32(0); // no codec: uncompressed
        b.U32(0);
        b.U16(0), b.U16(0);
        b.U32(0);
        // Scale before rate: frames per second = rate / scale.
        b.U32(rate_.Scale);
        b.U32(rate_.Rate);
        b.U32(0);
        b.U32(totalFrames);
        b.U32(frameBytes);
        b.U32(0);
        b.U32(0);
        b.U16(0), b.U16(0), b.U16(std::uint16_t(Width)), b.U16(std::uint16_t(Height));
        b.Close(strh);
        const std::size_t strf = b.Open("strf");
        // A 40-byte bitmap header with positive height, i.e. rows bottom-up.
        b.U32(40);
        b.U32(std::uint32_t(Width));
        b.U32(std::uint32_t(Height));
        b.U16(1);
        b.U16(24);
        b.U32(0);
        b.U32(frameBytes);
        b.Zeros(16);
        b.Close(strf);
        superIndex(video_);
        b.Close(strl);
    }
    // The sound: the WAV file's own format, in blocks.
    if (audio) {
        const std::size_t strl = b.Open("LIST", "strl");
        const std::size_t strh = b.Open("strh");
        b.Id("auds");
        b.U32(0);
        b.U32(0);
        b.U16(0), b.U16(0);
        b.U32(0);
        // Scale = block size and rate = bytes per second, so one unit is one block, matching
        // audio_.Units.
        b.U32(wav_.BlockAlign);
        b.U32(wav_.AvgBytesPerSec);
        b.U32(0);
        b.U32(std::uint32_t(audio_.Units));
        b.U32(std::max<std::uint32_t>(audio_.MaxChunk, wav_.AvgBytesPerSec));
        b.U32(0);
        b.U32(wav_.BlockAlign);
        b.Zeros(8);
        b.Close(strh);
        const std::size_t strf = b.Open("strf");
        b.Raw(wav_.Format.data(), wav_.Format.size());
        b.Close(strf);
        superIndex(audio_);
        b.Close(strl);
    }
    {
        const std::size_t odml = b.Open("LIST", "odml");
        const std::size_t dmlh = b.Open("dmlh");
        // Frames across every part.
        b.U32(totalFrames);
        b.Zeros(244);
        b.Close(dmlh);
        b.Close(odml);
    }
    b.Close(hdrl);
    // The rest of the room is a "JUNK" chunk up to the first part's "movi" list.
    const std::size_t junk = b.Open("JUNK");
    // Headers larger than the room would overwrite the first frames, so this throws.
    if (b.Size() > kMoviStart) throw TAviError("Failed to create AVI video stream");
    b.Zeros(std::size_t(kMoviStart - b.Size()));
    b.Close(junk);
    std::vector<std::uint8_t> bytes = b.Data();
    // The first part's RIFF size counts its frames and index too, once it is closed.
    if (firstPartEnd_) {
        // Part 0's RIFF size is the whole first part, up to the end of idx1, not only the headers.
        const std::uint32_t size = std::uint32_t(firstPartEnd_ - 8);
        for (int i = 0; i < 4; ++i) bytes[riff + 4 + std::size_t(i)] = std::uint8_t(size >> (8 * i));
    }
    PutAt(0, bytes.data(), bytes.size());
}

void TAviWriter::AddFrame(const TFastDIB& frame) {
    if (fd_ < 0 || closed_) throw TAviError("Failed to add frame to AVI. Err=" + Hex8(EBADF));
    if (frame.Empty()) throw TAviError("Invalid bitmap");
    // A frame already 24-bit at the set size is written from its own bits without a copy.
    const TFastDIB* pixels = &frame;
    TFastDIB work;
    if (frame.Bpp() != 24 || frame.Width() != Width || frame.Height() != Height) {
        TFastDIB frame24;
        // Other depths are first drawn into a 24-bit copy.
        if (frame.Bpp() != 24) {
            frame24.SetSize(frame.Width(), frame.Height(), 24);
            frame.DrawTo(frame24, 0, 0);
        }
        const TFastDIB& from = frame.Bpp() != 24 ? frame24 : frame;
        work.SetSize(Width, Height, 24);
        if (Stretch) {
            ResizeBilinearInto(from, work);
        } else {
            // The frame at the top left, on the colour of its own top-left pixel.
            work.Fill(from.GetPixel(from.Height() - 1, 0));
            from.DrawTo(work, 0, 0);
        }
        pixels = &work;
    }
    const std::uint32_t frameBytes = std::uint32_t(TFastDIB::StrideFor(Width, 24)) * std::uint32_t(Height);
    // Refuses a bitmap whose pixel buffer is smaller than one frame.
    if (pixels->Size() < frameBytes) throw TAviError("Failed to retrieve bitmap info");
    // The bitmap's rows are already a device-independent bitmap's: bottom-up, blue-green-red,
    // padded to 4 bytes.
    WriteChunk(video_, pixels->Bits(), frameBytes, 1);
    ++frames_;
    if (audioFd_ >= 0) {
        // The sound that plays until this frame ends follows it.
        const std::uint64_t blocks = std::uint64_t(frames_) * rate_.Scale * wav_.AvgBytesPerSec /
                                     (std::uint64_t(rate_.Rate) * wav_.BlockAlign);
        WriteAudioUpTo(blocks);
    }
}

void TAviWriter::WriteAudioUpTo(std::uint64_t blocks) {
    // Never past the WAV data's end.
    const std::uint64_t want = std::min(blocks * wav_.BlockAlign, wav_.DataSize);
    // At most about a second of sound per chunk.
    const std::uint64_t most = std::max<std::uint64_t>(wav_.BlockAlign,
                                                       wav_.AvgBytesPerSec - wav_.AvgBytesPerSec % wav_.BlockAlign);
    while (audioFd_ >= 0 && audioDone_ < want) {
        const std::uint64_t n = std::min(want - audioDone_, most);
        buffer_.resize(std::size_t(n));
        if (!ReadAllAt(audioFd_, buffer_.data(), buffer_.size(), wav_.DataOffset + audioDone_)) {
            // The file changed under us: the sound ends where it could be read (the stream
            // keeps the chunks already written).
            audioMessage_ = kWavReadError;
            LogError("LoadAudio", audioMessage_ + " " + wavFileName_);
            ::close(audioFd_);
            audioFd_ = -1;
            break;
        }
        // Units are whole blocks, since `want` and `most` are block multiples unless DataSize is
        // not.
        WriteChunk(audio_, buffer_.data(), std::uint32_t(n), n / wav_.BlockAlign);
        audioDone_ += n;
    }
}

// Only stops further frames; the file stays until SaveMovie or Discard.
void TAviWriter::CloseVideo() {
    if (fd_ < 0) throw TAviError("Could not create Video Stream");
    closed_ = true;
}

// The order matters: the remaining sound must be written before EndPart, and EndPart before
// WriteHeaders, which reads the super indexes and firstPartEnd_.
void TAviWriter::SaveMovie() {
    if (fd_ < 0) throw TAviError("Unable to write output file");
    closed_ = true;
    if (FileName.empty()) throw TAviError("Unable to write output file");
    // A sound track named after the frames were written is copied after them.
    if (!wavFileName_.empty() && !audioStream_ && audioMessage_.empty()) LoadAudio();
    if (audioFd_ >= 0) WriteAudioUpTo(wav_.Blocks());
    EndPart();
    WriteHeaders();

    std::string why;
    bool placed = false;
    // The data is flushed before the movie gets its name.
    if (::fsync(fd_) != 0) {
        why = std::strerror(errno);
    } else {
        ::fchmod(fd_, 0666 & ~ProcessUmaskValue());
        // The finished movie takes its name in one step; a name taken meanwhile is not replaced.
        if (::link(workName_.c_str(), FileName.c_str()) == 0) {
            placed = true;
        } else if (errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
            placed = CopyIntoPlace(fd_, FileName, why);
        } else {
            why = std::strerror(errno);
        }
    }
    if (!placed) {
        // The movie stays in the work file, where the user can still take it.
        LogError("SaveMovie", "Unable to write output file " + FileName + ": " + why + "; the movie is kept in " +
                                  workName_);
        ::close(fd_);
        fd_ = -1;
        workName_.clear();
        throw TAviError("Unable to write output file");
    }
    // After the link the movie has its final name, so Discard only removes the work name.
    Discard();
}

} // namespace tess
