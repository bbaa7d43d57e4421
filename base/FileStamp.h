// What identifies a file's content cheaply: its size and modification time. Cache keys carry
// it, so an edited picture is measured again instead of keeping stale signatures.
#pragma once

#include <string>

namespace tess {

// "|size|seconds.nanoseconds" of the file, "|-1|0" when it cannot be examined.
std::string FileStamp(const std::string& path);

} // namespace tess
