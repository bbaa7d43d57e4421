#pragma once

namespace tess::cli {

// `project show FILE [--json]`: prints the keys of a project or template file, in file order.
int RunProject(int argc, char** argv);

} // namespace tess::cli
