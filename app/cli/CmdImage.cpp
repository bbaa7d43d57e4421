#include "CmdImage.h"

#include "Args.h"

#include "imaging/ImageOptions.h"
#include "imaging/ImageRead.h"
#include "imaging/ImageWrite.h"
#include "base/Log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace tess::cli {

namespace {

int Usage(const char* command, const std::string& problem) {
    std::fprintf(stderr, "tessarion-cli %s: %s\n", command, problem.c_str());
    return 2;
}

bool ParseInt(std::string_view text, int low, int high, int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

std::string LowerExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

int RunConvert(int argc, char** argv) {
    const char* cmd = argc > 0 ? argv[0] : "convert";
    std::string in, out;
    int bandRows = 200, quality = ImageIoOptions().JpegQuality, dpi = ImageIoOptions().Dpi;
    struct Flag { const char* name; int low, high; int* value; };
    const Flag flags[] = {{"--band-rows", 1, 1 << 30, &bandRows}, {"--quality", 1, 100, &quality}, {"--dpi", 0, 65535, &dpi}};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const Flag* flag = nullptr;
        for (const Flag& f : flags)
            if (a == f.name) flag = &f;
        if (flag) {
            if (i + 1 >= argc) return Usage(cmd, std::string(a) + " needs a value");
            if (!ParseInt(argv[++i], flag->low, flag->high, *flag->value))
                return Usage(cmd, std::string(a) + " must be a whole number from " + std::to_string(flag->low) + " to " +
                                      std::to_string(flag->high) + ", not \"" + argv[i] + "\"");
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(cmd, "unknown option \"" + std::string(a) + "\"");
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            return Usage(cmd, "too many file names (usage: convert IN OUT [--band-rows N] [--quality Q] [--dpi D])");
        }
    }
    if (out.empty()) return Usage(cmd, "usage: convert IN OUT [--band-rows N] [--quality Q] [--dpi D]");

    TFastDIB picture;
    std::string why;
    LogSink previous = SetLogSink({}); // the reason comes back below, in one line
    const bool read = TryReadImage(in, picture, &why);
    SetLogSink(std::move(previous));
    if (!read) {
        std::fprintf(stderr, "tessarion-cli %s: cannot read \"%s\": %s\n", cmd, in.c_str(), why.c_str());
        return 1;
    }

    const TImageIoOptions saved = ImageIoOptions();
    ImageIoOptions().JpegQuality = quality;
    ImageIoOptions().Dpi = dpi;
    std::string writeError;
    const bool ok = WriteImageFileInBands(picture, out, bandRows, &writeError);
    ImageIoOptions() = saved;
    if (!ok) {
        std::fprintf(stderr, "tessarion-cli %s: cannot write %s: %s\n", cmd, out.c_str(), writeError.c_str());
        return 1;
    }
    return 0;
}

int RunProbe(int argc, char** argv) {
    std::string name;
    bool json = false;
    TCommandLine cli("probe", "FILE [--json]",
                     "Prints WIDTH HEIGHT of a BMP, JPEG, PNG or TIFF picture from its header, without reading "
                     "the pixels.");
    cli.Positional("FILE", name, "the picture; a misnamed file is still probed by its content")->required();
    cli.Flag("--json", json, "print {\"width\": W, \"height\": H}");
    if (auto status = cli.Parse(argc, argv)) return *status;
    using Probe = TProbedSize (*)(const std::string&);
    const Probe jpeg = [](const std::string& n) {
        const TJpegHeaderSize j = ReadJpegHeaderSize(n);
        return TProbedSize{j.Found, j.Width, j.Height};
    };
    struct Entry { Probe probe; const char* exts; };
    const Entry probes[] = {{ProbeBmpSize, ".bmp.dib"}, {jpeg, ".jpg.jpeg.jpe.jfif"}, {ProbePngSize, ".png"},
                            {ProbeTiffSize, ".tif.tiff"}};
    // The probe of the name's format first, then the others: a file misnamed still answers.
    const std::string ext = LowerExtension(name);
    auto matches = [&](const Entry& e) {
        if (ext.empty()) return false;
        const std::string_view list = e.exts;
        const std::size_t at = list.find(ext);
        return at != std::string_view::npos && (at + ext.size() == list.size() || list[at + ext.size()] == '.');
    };
    TProbedSize r;
    for (int pass = 0; pass < 2 && !r.Ok; ++pass)
        for (const Entry& e : probes)
            if (!r.Ok && matches(e) == (pass == 0)) r = e.probe(name);
    if (!r.Ok) {
        return cli.Failure("cannot read the picture size of " + name);
    }
    if (json)
        std::printf("{\"width\": %d, \"height\": %d}\n", r.Width, r.Height);
    else
        std::printf("%d %d\n", r.Width, r.Height);
    return kExitDone;
}

} // namespace tess::cli
