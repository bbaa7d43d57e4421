// Fuzz target for the "SPIS" container: expansion with either key, as bytes and as text,
// under a small cap so that a forged size cannot drive a large allocation.
#include "patterns/Container.h"

#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tess::TLockKeys& keys = tess::DefaultLockKeys();
    constexpr std::size_t kCap = 16u << 20;
    for (std::uint32_t key : {keys.Project, keys.Pattern}) {
        std::vector<std::uint8_t> bytes;
        const tess::TExpandResult r = tess::ExpandBytes(std::span(data, size), key, bytes, kCap);
        if (r.Ok && bytes.size() > kCap) __builtin_trap();
        std::string text;
        tess::ExpandText(std::string_view(reinterpret_cast<const char*>(data), size), key, text, kCap);
    }
    (void)tess::IsCompressed(std::span(data, size));
    return 0;
}
