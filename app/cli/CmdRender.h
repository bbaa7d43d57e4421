#pragma once

namespace tess::cli {

// `properties`: one line per published property: name, type, default.
int RunProperties(int argc, char** argv);
// `render --set Name=Value ...`: sets properties by name and runs the engine.
int RunRender(int argc, char** argv);

} // namespace tess::cli
