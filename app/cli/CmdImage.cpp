/*
 * Two commands on pictures. convert reads a picture the way the program reads pictures, then
 * writes it in bands at the chosen quality and resolution. probe gets a picture's width and height
 * from the header alone, trying the format the name suggests first and then the others. Each
 * failure is one line on stderr with status 1.
 */
#include "CmdImage.h"
#include "base/Translate.h"
#include "CliLanguage.h"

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

int RunConvert(int argc, char** argv) {
    // argv[0] names the command in messages, and "convert" is used when there is none.
    const char* cmd = argc > 0 ? argv[0] : "convert";
    std::string in, out;
    TImageIoOptions options; // this conversion's own settings
    // The defaults come from TImageIoOptions, so the help shows the writer's own quality and
    // resolution as defaults.
    int bandRows = 200, quality = options.JpegQuality, dpi = options.Dpi;
    TCommandLine cli("convert", "IN OUT [--band-rows N] [--quality Q] [--dpi D]",
                     "Reads IN as the program reads pictures and writes OUT band by band through its writers; "
                     "OUT's extension chooses the format (.jpg, .png, .tif, anything else BMP).");
    cli.Positional("IN", in, "the picture to read")->required();
    cli.Positional("OUT", out, "the file to write")->required();
    // "a value" makes a missing value read "--band-rows needs a value" rather than naming N.
    cli.Option("--band-rows", bandRows, "N", "rows written at a time", "a value")->check(WholeNumber(1, 1 << 30));
    cli.Option("--quality", quality, "Q", "JPEG quality", "a value")->check(WholeNumber(1, 100));
    cli.Option("--dpi", dpi, "D", "the resolution stored in the file", "a value")->check(WholeNumber(0, 65535));
    if (auto status = cli.Parse(argc, argv)) return *status;

    TFastDIB picture;
    std::string why;
    const bool read = [&] {
        TLogSinkScope quiet({}); // the reason comes back below, in one line
        return TryReadImage(in, picture, &why, options);
    }();
    if (!read) {
        Complain(cmd, Translated("cannot read \"%s\": %s", in.c_str(), TranslateMessage(why).c_str()));
        return 1;
    }

    // Quality and resolution are applied only after reading, so they affect the writing alone.
    options.JpegQuality = quality;
    options.Dpi = dpi;
    std::string writeError;
    const bool ok = WriteImageFileInBands(picture, out, bandRows, &writeError, options);
    if (!ok) {
        Complain(cmd, Translated("cannot write %s: %s", out.c_str(), TranslateMessage(writeError).c_str()));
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
    // The probe of the name's format first, then the others: a file misnamed still answers.
    const TImageFormat named = ImageFormatOfName(name);
    // A PNG named .jpg: the Jpeg probe fails, the loop tries Bmp, skips Jpeg and stops at Png once
    // r.Ok is set.
    TProbedSize r = ProbeImageSize(name, named);
    for (TImageFormat f : {TImageFormat::Bmp, TImageFormat::Jpeg, TImageFormat::Png, TImageFormat::Tiff})
        if (!r.Ok && f != named) r = ProbeImageSize(name, f);
    if (!r.Ok) {
        // Status 1: no format's header gave a size.
        return cli.Failure("cannot read the picture size of " + name);
    }
    // Both forms print the same two numbers, as "640 480" or {"width": 640, "height": 480}.
    if (json)
        std::printf("{\"width\": %d, \"height\": %d}\n", r.Width, r.Height);
    else
        std::printf("%d %d\n", r.Width, r.Height);
    return kExitDone;
}

} // namespace tess::cli
