// ASCII art web pages: a 200-character page of a 1600 x 1200 JPEG in each mode, from reading
// the picture to the page on disk; and the same with the colours reduced.
#include "outputs/HtmlAscii.h"

#include "imaging/ImageWrite.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tess;

namespace {

// The lambda runs once per process: it makes a directory named after the process id and returns it
// with a trailing slash, so file names can be appended directly.
std::string Folder() {
    static const std::string folder = [] {
        const auto f = std::filesystem::temp_directory_path() / ("tess_bench_html_ascii_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f.string() + "/";
    }();
    return folder;
}

// A photograph-like 1600 x 1200 picture: smooth colour waves with fine detail over them.
const std::string& Source() {
    static const std::string path = [] {
        TFastDIB bmp(1600, 1200, 24);
        for (int y = 0; y < 1200; ++y) {
            std::uint8_t* p = bmp.Line(y);
            for (int x = 0; x < 1600; ++x, p += 3) {
                // The sine term lies between -1 and 1, so these channels stay within 1..255 and
                // fit a byte without wrapping.
                p[0] = std::uint8_t(128 + 127 * std::sin(x * 0.004 + y * 0.002));
                p[1] = std::uint8_t(128 + 127 * std::sin(y * 0.005 - x * 0.001));
                p[2] = std::uint8_t((x ^ y) & 255);
            }
        }
        const std::string name = Folder() + "source.jpg";
        SaveJpeg(bmp, 90, name);
        return name;
    }();
    return path;
}

void HtmlAsciiPage(benchmark::State& state, bool decrease) {
    const int mode = int(state.range(0));
    THtmlAsciiPicture picture;
    picture.DecreaseColours = decrease;
    // The ramp mode gets a string of ramp characters; every other mode gets a line of text to
    // repeat.
    const std::u32string chars = HtmlAsciiCharacters(mode == kHtmlAsciiRamp ? "QMJ+*!:. " : "Tessarion ASCII art ");
    const THtmlAsciiFont font;
    const std::string out = Folder() + "page.html";
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The page is built from the JPEG's path on every iteration, so decoding the picture is
        // part of each timing; the page is 200 characters wide.
        const std::string page = RenderHtmlAscii(Source(), chars, HtmlAsciiHeader(mode, 0, 0xFFFFFF),
                                                 kHtmlAsciiFooter, font, 200, mode, picture);
        // A failed run is marked as an error, but the loop still runs to its end.
        if (page.empty() || !WriteHtmlAsciiPage(out, page)) state.SkipWithError("no page written");
        // Only the last iteration's size is kept for the counter.
        bytes = page.size();
    }
    state.counters["page_bytes"] = double(bytes);
}

void BM_HtmlAsciiPage(benchmark::State& state) { HtmlAsciiPage(state, false); }
void BM_HtmlAsciiPageDecreasedColours(benchmark::State& state) { HtmlAsciiPage(state, true); }

// DenseRange runs modes 0 to 3; the reduced-colour variant runs mode 0 only.
BENCHMARK(BM_HtmlAsciiPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlAsciiPageDecreasedColours)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
