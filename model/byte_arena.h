#pragma once
// One large block of anonymous memory that a loaded archive's samples view.
// Transparent huge pages are asked for where the kernel offers them: first
// touch of fresh memory costs more than reading the file into it.
#include <cstddef>
#include <cstdint>

namespace sbf {

class ByteArena {
public:
    ByteArena() = default;
    ~ByteArena();
    ByteArena(ByteArena&& other) noexcept;
    ByteArena& operator=(ByteArena&& other) noexcept;
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    // False when the memory cannot be had; an empty arena needs none.
    bool allocate(std::size_t bytes);
    void release();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

} // namespace sbf
