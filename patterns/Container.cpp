/*
 * Packs data into the container and unpacks it again. CompressBytes writes the 21-byte header
 * (magic, method, lock tag from the key, expanded size, CRC-32) and then deflates the whole input
 * in one call; CompressText wraps it and falls back to the plain text on any exception.
 * ExpandBytes checks magic, method and lock tag, refuses stated sizes above the limit, and
 * inflates into a buffer that grows only as output really arrives. It accepts the result only when
 * the size, the leftover input and the CRC all match, and every failure goes through Fail so the
 * output ends empty. The text variants only reinterpret the bytes.
 */
#include "patterns/Container.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tess {

namespace {

// IsCompressed compares only the first four of these bytes, while ExpandBytes requires all five.
constexpr std::uint8_t kMagic[5] = {'S', 'P', 'I', 'S', 0x1A};

// zlib cannot expand better than about 1032:1, so the output never needs more room
// than this for a body of n bytes; used to size the first reservation without
// trusting the stored size.
constexpr std::size_t kInflateRatio = 1032;

// Each step, the XOR with a constant, the XOR with a right shift and the multiply by an odd
// constant, can be undone, so two different keys never give the same tag.
std::uint32_t LockTag(std::uint32_t key) {
    // A bit mixer so that keys close to each other give unrelated tags.
    std::uint32_t h = key ^ 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Low byte first; 0x12345678 is stored as 78 56 34 12, and GetU32 reads it back the same way.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// zlib takes lengths as uInt, so a span larger than uInt's maximum is fed in pieces rather than
// truncated; empty data gives the CRC's start value.
std::uint32_t Crc(std::span<const std::uint8_t> data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < data.size()) {
        const uInt n = uInt(std::min<std::size_t>(data.size() - done, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, data.data() + done, n);
        done += n;
    }
    return std::uint32_t(crc);
}

// Releasing the capacity as well keeps the promise that a failed expansion leaves out empty and
// holds no memory.
TExpandResult Fail(std::vector<std::uint8_t>& out, std::string message) {
    out.clear();
    out.shrink_to_fit();
    return {false, std::move(message)};
}

std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

const TLockKeys& DefaultLockKeys() {
    static const TLockKeys keys{};
    return keys;
}

bool IsCompressed(std::span<const std::uint8_t> data) {
    return data.size() >= 4 && std::memcmp(data.data(), kMagic, 4) == 0;
}

bool IsCompressed(std::string_view data) { return IsCompressed(AsBytes(data)); }

// The header stores the size in 32 bits, and avail_in below is a uInt, so larger input cannot be
// described.
std::vector<std::uint8_t> CompressBytes(std::span<const std::uint8_t> data, std::uint32_t key) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("data too large to compress");
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("compressor could not start");

    // The vector starts zero-filled, which is what leaves header bytes 18 to 20 at zero.
    std::vector<std::uint8_t> out(kContainerHeaderSize);
    std::memcpy(out.data(), kMagic, 5);
    out[5] = kContainerMethod;
    PutU32(&out[6], LockTag(key));
    PutU32(&out[10], std::uint32_t(data.size()));
    PutU32(&out[14], Crc(data));

    // deflateBound is the worst case, so one Z_FINISH call must end the stream; any other result
    // is treated as failure.
    out.resize(kContainerHeaderSize + deflateBound(&zs, uLong(data.size())));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = uInt(data.size());
    zs.next_out = out.data() + kContainerHeaderSize;
    zs.avail_out = uInt(out.size() - kContainerHeaderSize);
    const int rc = deflate(&zs, Z_FINISH);
    const std::size_t produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("compressor failed");
    out.resize(kContainerHeaderSize + produced);
    return out;
}

// Any exception, including input too large, gives the plain text back, which readers later
// recognise because IsCompressed is false.
std::string CompressText(std::string_view text, std::uint32_t key) {
    try {
        const std::vector<std::uint8_t> bytes = CompressBytes(AsBytes(text), key);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (const std::exception&) {
        return std::string(text);
    }
}

TExpandResult ExpandBytes(std::span<const std::uint8_t> data, std::uint32_t key, std::vector<std::uint8_t>& out,
                          std::size_t maxBytes) {
    out.clear();
    if (data.size() < kContainerHeaderSize || std::memcmp(data.data(), kMagic, 5) != 0)
        return Fail(out, "not compressed data");
    if (data[5] != kContainerMethod) return Fail(out, "unknown compression method");
    if (GetU32(&data[6]) != LockTag(key)) return Fail(out, "locked with another key");
    const std::size_t expected = GetU32(&data[10]);
    const std::uint32_t expectedCrc = GetU32(&data[14]);
    // Checked before anything is allocated, so an oversized header costs no memory.
    if (expected > maxBytes) return Fail(out, "expanded size exceeds the limit");

    const std::span<const std::uint8_t> body = data.subspan(kContainerHeaderSize);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Fail(out, "expander could not start");

    // Reserve what the body can really produce, never what the header claims.
    const std::size_t plausible =
        body.size() > (std::numeric_limits<std::size_t>::max() - 64) / kInflateRatio ? expected
                                                                                       : body.size() * kInflateRatio + 64;
    // Start small and grow as data really arrives, so that even a plausible-looking
    // forged size costs memory only in step with the bytes that inflate.
    const std::size_t cap = std::min(expected, plausible);
    // For a 1000-byte body claiming 10 MB: plausible is 1,032,064, cap is 1,032,064, start is
    // min(cap, max(65536, 4000)) = 65536.
    const std::size_t start = std::min(cap, std::max<std::size_t>(std::size_t(64) * 1024, body.size() * 4));
    try {
        out.resize(start);
    } catch (const std::bad_alloc&) {
        inflateEnd(&zs);
        return Fail(out, "out of memory");
    }

    std::size_t inDone = 0;
    int rc = Z_OK;
    std::uint8_t spare[1];
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && inDone < body.size()) {
            // Input is handed over in pieces of at most 1 GiB because avail_in is a uInt.
            const std::size_t n = std::min<std::size_t>(body.size() - inDone, 1u << 30);
            zs.next_in = const_cast<Bytef*>(body.data() + inDone);
            zs.avail_in = uInt(n);
            inDone += n;
        }
        const std::size_t produced = zs.total_out;
        // Grow before inflating when the buffer is already full, but never past cap.
        if (produced == out.size() && out.size() < cap) {
            try {
                out.resize(std::min(cap, out.size() * 2));
            } catch (const std::bad_alloc&) {
                inflateEnd(&zs);
                return Fail(out, "out of memory");
            }
        }
        if (produced < out.size()) {
            zs.next_out = out.data() + produced;
            zs.avail_out = uInt(std::min<std::size_t>(out.size() - produced, 1u << 30));
        } else {
            // The stated size is reached: anything more means the header lies.
            zs.next_out = spare;
            zs.avail_out = 1;
        }
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR) {
            inflateEnd(&zs);
            return Fail(out, "damaged data");
        }
        // A byte written into the spare slot pushes total_out past the stated size and ends up
        // here.
        if (zs.total_out > expected) {
            inflateEnd(&zs);
            return Fail(out, "damaged data (longer than stated)");
        }
        // No input left, none still to come and no progress means the stream stops before its end.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inDone >= body.size()) {
            inflateEnd(&zs);
            return Fail(out, "damaged data (truncated)");
        }
        // This growth is bounded by the stated size, not by cap; for example, 65536 becomes
        // min(expected, 196608).
        if (zs.total_out == out.size() && out.size() < expected) {
            // Grow step by step; each step is backed by output really produced.
            try {
                out.resize(std::min(expected, out.size() * 2 + 65536));
            } catch (const std::bad_alloc&) {
                inflateEnd(&zs);
                return Fail(out, "out of memory");
            }
        }
    }
    const std::size_t produced = zs.total_out;
    // Input left in zlib's window plus pieces never handed over; anything after the stream's end
    // counts.
    const std::size_t unused = zs.avail_in + (body.size() - inDone);
    inflateEnd(&zs);
    // Size is checked before the CRC so a wrong-length result is never checksummed.
    if (produced != expected) return Fail(out, "damaged data (size differs)");
    if (unused != 0) return Fail(out, "damaged data (trailing bytes)");
    out.resize(produced);
    if (Crc(out) != expectedCrc) return Fail(out, "damaged data (checksum)");
    return {true, {}};
}

// On failure bytes is empty, so out is emptied too.
TExpandResult ExpandText(std::string_view data, std::uint32_t key, std::string& out, std::size_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    TExpandResult r = ExpandBytes(AsBytes(data), key, bytes, maxBytes);
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return r;
}

} // namespace tess
