#pragma once

namespace tess::cli {

// `convert IN OUT [--band-rows N] [--quality Q] [--dpi D]`: reads IN as the program reads
// pictures and writes OUT band by band through the writers (format by OUT's extension).
int RunConvert(int argc, char** argv);
// `probe FILE [--json]`: prints "WIDTH HEIGHT" from the header of a BMP, JPEG, PNG or TIFF
// file (with --json as a JSON object).
int RunProbe(int argc, char** argv);

} // namespace tess::cli
