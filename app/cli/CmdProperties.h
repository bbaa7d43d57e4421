#pragma once

namespace tess::cli {

// `properties [--json]`: one line per published render setting: name, type, default and the
// range a number may take; with --json the same as a JSON array of objects.
int RunProperties(int argc, char** argv);

} // namespace tess::cli
