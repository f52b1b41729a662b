#pragma once
// A PNG's bytes in order from the start of the file, read in large blocks: a walk
// through many small chunks costs few reads, and skipping a chunk reads none of it.
// Internal to the PNG reader.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace formes::png {

// Reads up to `count` bytes from byte `offset` of the file into `data`; returns how
// many were read (fewer only at its end or on an error).
using ReadAtFn =
    std::function<std::size_t(std::uint64_t offset, std::uint8_t* data, std::size_t count)>;

class ChunkStream {
  public:
    static constexpr std::size_t kBlock = std::size_t{64} << 10;

    explicit ChunkStream(ReadAtFn readAt) : readAt_(std::move(readAt)), block_(kBlock) {}

    // The next `count` bytes (at most kBlock), valid until the next call; empty when
    // the file ends before them.
    std::span<const std::uint8_t> Take(std::size_t count);

    // The next bytes, at least one and at most `most` (and kBlock); empty only at
    // the end of the file.
    std::span<const std::uint8_t> TakeSome(std::uint64_t most);

    void Skip(std::uint64_t count) { position_ += count; }

    // How many bytes from the start of the file have been taken or skipped.
    std::uint64_t Position() const { return position_; }

  private:
    // Makes the block hold at least `count` bytes from position_, as far as the file
    // goes; returns how many it holds.
    std::size_t Fill(std::size_t count);

    ReadAtFn readAt_;
    std::vector<std::uint8_t> block_;
    std::uint64_t blockStart_ = 0;  // the file offset of block_[0]
    std::size_t blockSize_ = 0;     // bytes of block_ that hold the file's
    std::uint64_t position_ = 0;
};

}  // namespace formes::png
