#pragma once

namespace tess::cli {

// `render --set Name=Value ...`: sets properties by name and runs the engine.
int RunRender(int argc, char** argv);

} // namespace tess::cli
