// Writes seed inputs for the fuzz targets of the windows' readers into ROOT/<target>/: the
// shipped language files (read from DATA/lang), image lists, WAV files (PCM, extensible PCM and
// a mislabelled one) and control values (each starting with the byte that picks its control).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A choice of -1 (the default) writes the bytes alone; otherwise its low byte leads them. The
// folder is created on every call, so seeds can go straight into new target folders.
void Seed(const fs::path& dir, const std::string& name, const std::string& bytes, int choice = -1) {
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary);
    if (choice >= 0) f.put(char(choice));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// Little-endian: low byte first; Put32 writes the low 16 bits, then the high 16.
void Put16(std::string& b, unsigned v) {
    b.push_back(char(v & 255));
    b.push_back(char((v >> 8) & 255));
}
void Put32(std::string& b, unsigned v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A RIFF WAVE file with a fmt chunk for 2 channels, 8000 Hz, 32000 bytes per second (8000 * 2
// channels * 2 bytes), block 4 and 16 bits; with extensible set the tag becomes 0xFFFE and 24 more
// bytes follow, so the chunk is 40 bytes instead of 16.
std::string Wav(unsigned tag, bool extensible) {
    std::string fmt;
    Put16(fmt, extensible ? 0xFFFE : tag);
    Put16(fmt, 2);
    Put32(fmt, 8000);
    Put32(fmt, 32000);
    Put16(fmt, 4);
    Put16(fmt, 16);
    if (extensible) {
        // A 22-byte extension: valid bits 16, channel mask 3, then the 16-byte sub-format field.
        Put16(fmt, 22);
        Put16(fmt, 16);
        Put32(fmt, 3);
        fmt += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    }
    std::string body = "WAVEfmt ";
    Put32(body, unsigned(fmt.size()));
    body += fmt + "LIST";
    // The LIST chunk declares 3 bytes and carries a fourth as the pad byte RIFF needs after an
    // odd-sized chunk.
    Put32(body, 3);
    body += std::string("abc\0", 4);
    body += "data";
    Put32(body, 64);
    for (int i = 0; i < 64; ++i) body.push_back(char(i * 7));
    std::string file = "RIFF";
    // The RIFF size counts everything after this field: "WAVE" and the chunks, not "RIFF" or the
    // size itself.
    Put32(file, unsigned(body.size()));
    return file + body;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_window_seeds ROOT DATA\n");
        return 2;
    }
    const fs::path root = argv[1], data = argv[2];
    std::error_code ec;
    // With the error_code form, a missing DATA/lang folder gives no iterations instead of an
    // exception, and the other seeds are still written.
    for (const auto& e : fs::directory_iterator(data / "lang", ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        Seed(root / "language", e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {}));
    }
    Seed(root / "language", "small",
         "[Translations]\r\nfmMainMosaic.Caption=Mosaik\r\nfmMainMosaic.eCX.Hint=Zellen||quer\r\n"
         "[Messages]\r\nPlease add cell images=Bitte Zellbilder hinzuf\xC3\xBCgen\r\n");

    Seed(root / "image_list", "crlf", "/pictures/a.jpg\r\n/pictures/b.png\r\n\r\n/pictures/c.bmp\r\n");
    Seed(root / "image_list", "bom", "\xEF\xBB\xBF/tmp\n/dev/null\nrelative.jpg");
    // The explicit length keeps the embedded NUL, where a C string would end; 21 of the literal's
    // 22 characters stop before its final newline.
    Seed(root / "image_list", "nul", std::string("/tmp\0/etc/passwd\n/tmp\n", 21));

    Seed(root / "wav", "pcm", Wav(1, false));
    Seed(root / "wav", "extensible", Wav(1, true));
    Seed(root / "wav", "mp3-tag", Wav(0x55, false));

    // Control values: the byte picks the control (in the order the target adds them).
    const char* values[] = {"a text", "80", "one\\ntwo", "True", "Black&White ASCII ART", "Circle",
                            "+20", "1", "360", "1000000", "#336699", "click", "1", "", "0", "1"};
    // Sixteen values give c0 to c15, each led by its own index; the empty value at index 13 yields
    // a file holding only the choice byte.
    for (int i = 0; i < int(sizeof values / sizeof *values); ++i) Seed(root / "control", "c" + std::to_string(i), values[i], i);
    // No choice byte here; 2147483647 is the largest 32-bit int.
    Seed(root / "control", "assignment", "eNumber=2147483647");
    return 0;
}
