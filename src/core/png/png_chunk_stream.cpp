/*
 * Fill slides the bytes not yet taken to the front of one fixed block and reads behind them; Take
 * and TakeSome hand out spans into that block.
 */
#include "png/png_chunk_stream.h"

#include <algorithm>
#include <cstring>

namespace formes::png {

std::size_t ChunkStream::Fill(std::size_t count) {
    // Skip can move position_ past the block; nothing is then held, and reading restarts at
    // position_.
    const bool inBlock = position_ >= blockStart_ && position_ <= blockStart_ + blockSize_;
    std::size_t held = inBlock ? std::size_t(blockStart_ + blockSize_ - position_) : 0;
    if (held >= count) return held;
    // Keep what the block holds from position_ on, then read behind it.
    if (held > 0) std::memmove(block_.data(), block_.data() + (position_ - blockStart_), held);
    blockStart_ = position_;
    blockSize_ = held;
    // Asks for all the room left, not just count, so later small takes need no read.
    blockSize_ += readAt_(position_ + held, block_.data() + held, block_.size() - held);
    return blockSize_;
}

std::span<const std::uint8_t> ChunkStream::Take(std::size_t count) {
    // position_ has not moved yet, so a failed Take consumes nothing.
    if (Fill(count) < count) return {};
    const std::uint8_t* start = block_.data() + (position_ - blockStart_);
    position_ += count;
    return {start, count};
}

std::span<const std::uint8_t> ChunkStream::TakeSome(std::uint64_t most) {
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(most, kBlock));
    const std::size_t count = std::min(Fill(wanted), wanted);
    const std::uint8_t* start = block_.data() + (position_ - blockStart_);
    position_ += count;
    return {start, count};
}

}  // namespace formes::png
