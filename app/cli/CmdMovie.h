#pragma once

namespace tess::cli {

// tessarion-cli movie: one mosaic per frame picture, as numbered JPEG files or an AVI movie.
int RunMovie(int argc, char** argv);

} // namespace tess::cli
