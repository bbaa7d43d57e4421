// A fast checksum of bytes given in one piece or in many: XXH3 (64 bits), folded to the 32
// bits our cache files hold after their records. It guards against damaged and changed files,
// not against someone who wants a match: what is read back is checked and clamped as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tess {

class TChecksum {
public:
    TChecksum();
    ~TChecksum();
    TChecksum(TChecksum&&) noexcept;
    TChecksum& operator=(TChecksum&&) noexcept;

    void Update(const void* data, std::size_t size);
    // The checksum of everything given so far.
    std::uint32_t Value() const;

    static std::uint32_t Of(const void* data, std::size_t size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tess
