#pragma once

#include <memory>
#include <string>

namespace tess {
class TFillingGrid;
}

namespace tess::cli {

// The filling grid named by --grid; null with the reason in `error` when it is not a grid file.
std::unique_ptr<TFillingGrid> LoadGridArgument(const std::string& file, std::string& error);

// `render --set Name=Value ...`: sets properties by name and runs the engine.
int RunRender(int argc, char** argv);

} // namespace tess::cli
