// Fuzz target for a movie's sound track (WAV): the chunk walk over the bytes in memory and over
// the same bytes as a file must agree, and what they accept must be PCM lying inside the file.
#include "FuzzFile.h"

#include "outputs/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFuzzFile file;
    tess::TWavAudio fromMemory, fromFile;
    const tess::TWavResult a = tess::ParseWav(data, size, fromMemory);
    const tess::TWavResult b = tess::ReadWavFile(file.Hold(data, size), fromFile);
    if (a.Ok != b.Ok) __builtin_trap();
    if (!a.Ok) return 0;
    if (fromMemory.DataOffset != fromFile.DataOffset || fromMemory.DataSize != fromFile.DataSize) __builtin_trap();
    if (fromMemory.DataOffset > size || fromMemory.DataSize > size - fromMemory.DataOffset) __builtin_trap();
    if (fromMemory.BlockAlign == 0 || fromMemory.DataSize % fromMemory.BlockAlign != 0) __builtin_trap();
    if (fromMemory.Format.size() < 16 || (fromMemory.FormatTag != 1 && fromMemory.FormatTag != 0xFFFE)) __builtin_trap();
    (void)fromMemory.Duration();
    return 0;
}
