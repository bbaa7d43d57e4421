// A read-only view of a whole file. Pages are read only when touched, so probing the
// header of a large picture costs a few kilobytes. A small file is read into memory instead:
// mapping and unmapping it costs more than reading it (a library of a million small cell
// pictures spent a third of its time there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tess {

class TMappedFile {
public:
    TMappedFile() = default;
    explicit TMappedFile(const std::string& fileName) { Open(fileName); }
    ~TMappedFile();
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    // False when the name is not a readable regular file. An empty file opens with size 0.
    bool Open(const std::string& fileName);
    bool IsOpen() const { return open_; }
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

    // Files up to this size are read rather than mapped.
    static constexpr std::size_t kReadLimit = 64 * 1024;

private:
    void Close();
    std::unique_ptr<std::uint8_t[]> read_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool open_ = false;
    bool mapped_ = false;
};

} // namespace tess
