// Pictures whose data is cut short or corrupt. A decoder that meets such data often fills in
// what is missing (black rows, grey blocks) and reports success; the program refuses those
// pictures instead: a source is refused with the reason, a cell image is left out and counted
// with the unreadable ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

// The reasons given for such a picture.
inline constexpr const char* kDataCutShort = "the picture data is cut short";
inline constexpr const char* kDataCorrupt = "the picture data is corrupt";

// Why a PNM picture (P1 ... P6) holds fewer pixels than its header declares; empty when it
// holds them all, or when its header cannot be read (the decoder then says so itself).
std::string PnmDataProblem(const std::uint8_t* data, std::size_t size);

// The same for a Targa picture: uncompressed pictures must hold width x height pixels after
// their header, image id and colour map; run-length packets must cover every pixel.
std::string TargaDataProblem(const std::uint8_t* data, std::size_t size);

// Whether a libjpeg warning (by its message number, or its text as a decoder passes it on)
// means that pixel data is missing or wrong: data ending early, a damaged entropy-coded
// segment, markers out of place. Warnings that leave every pixel intact (unknown JFIF
// revisions, extraneous bytes between segments, a damaged ICC profile) do not.
bool JpegWarningMeansCutShort(int messageCode);
bool JpegWarningMeansCorrupt(int messageCode);
// The reason for a warning text; empty when it does not mean damage.
std::string JpegWarningProblem(std::string_view text);

// Collects what a decoder running on this thread reports while it lives (FreeImage passes its
// plugins' warnings and errors to one handler): a damaged JPEG's warning, a PNG's CRC or zlib
// error. Scopes nest; the innermost collects.
class TDecoderMessages {
public:
    TDecoderMessages();
    ~TDecoderMessages();
    TDecoderMessages(const TDecoderMessages&) = delete;
    TDecoderMessages& operator=(const TDecoderMessages&) = delete;

    // What a decoder said on this thread (called by the handler).
    static void Report(std::string_view message);

    // The first message that means damage, as a reason; empty when none did.
    const std::string& Damage() const { return damage_; }
    // The first message of any kind (for a decoder that failed without saying why).
    const std::string& First() const { return first_; }

private:
    TDecoderMessages* outer_;
    std::string damage_;
    std::string first_;
};

} // namespace tess
