#pragma once

namespace tess::cli {

// `crops --out DIR --count N [--size S] [--seed K] PICTURE...`: cuts N square crops at
// random places and scales out of the pictures and writes them as S x S JPEG files, a ready
// cell image library made from a few large photographs.
int RunCrops(int argc, char** argv);

} // namespace tess::cli
