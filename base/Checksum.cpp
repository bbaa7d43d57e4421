/*
 * Wraps an XXH3 64-bit streaming state: Update feeds it, Value digests what was fed without ending
 * the stream, and Of hashes one buffer at once, both folded to 32 bits.
 */
#include "base/Checksum.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

namespace tess {

namespace {
// XORs the high 32 bits onto the low ones, so every bit of the 64-bit hash bears on the 32 kept.
std::uint32_t Fold(XXH64_hash_t h) { return std::uint32_t(h ^ (h >> 32)); }
} // namespace

struct TChecksum::State {
    XXH3_state_t xxh;
};

TChecksum::TChecksum() : state_(std::make_unique<State>()) {
    if (XXH3_64bits_reset(&state_->xxh) != XXH_OK) throw std::bad_alloc();
}
TChecksum::~TChecksum() = default;
TChecksum::TChecksum(TChecksum&&) noexcept = default;
TChecksum& TChecksum::operator=(TChecksum&&) noexcept = default;

void TChecksum::Update(const void* data, std::size_t size) {
    if (size > 0) XXH3_64bits_update(&state_->xxh, data, size);
}

std::uint32_t TChecksum::Value() const { return Fold(XXH3_64bits_digest(&state_->xxh)); }

std::uint32_t TChecksum::Of(const void* data, std::size_t size) { return Fold(XXH3_64bits(data, size)); }

} // namespace tess
