// Utf16Text: the buffer's room; what is written into it is in the header,
// so that a block's appends compile into its writer.
#include "dump/utf16_text.h"

#include <algorithm>
#include <cstring>

#include "crypto/wipe.h"

namespace mybook {

Utf16Text::Utf16Text(ByteSink* sink) : sink_(sink) {}

Utf16Text::~Utf16Text() { WipeBuffer(); }

void Utf16Text::WipeBuffer() {
  if (!buffer_) return;
  const std::size_t reached = static_cast<std::size_t>(bytes_ - buffer_.get()) +
                              std::max(most_size_, size_) + kSpareBytes;
  Wipe(buffer_.get(), std::min(reached, allocated_));
}

unsigned char* Utf16Text::Write(unsigned char* at, Title title) {
  if constexpr (kHostIsLittleEndian && sizeof(MyBookChar) == 2) {
    // The title's units are its bytes in the report: copied a chunk at a
    // time, as pool strings are, and the last units one by one.
    const auto* from = reinterpret_cast<const unsigned char*>(title.units);
    constexpr std::size_t kBytes = 2 * kMyBookTitleUnits;
    std::size_t done = 0;
    for (; done + kUnitChunkBytes <= kBytes; done += kUnitChunkBytes) {
      const std::size_t copied = CopyUnitChunk(from + done, at + done);
      if (copied < kUnitChunkBytes) return at + done + copied;
    }
    for (; done < kBytes && (from[done] | from[done + 1]) != 0; done += 2) {
      at[done] = from[done];
      at[done + 1] = from[done + 1];
    }
    return at + done;
  }
  for (std::size_t i = 0; i < kMyBookTitleUnits && title.units[i] != 0; ++i) {
    StoreLE16(at, static_cast<std::uint16_t>(title.units[i]));
    at += 2;
  }
  return at;
}

unsigned char* Utf16Text::MakeRoomAt(unsigned char* at) {
  size_ = static_cast<std::size_t>(at - bytes_);
  MakeRoom();
  return bytes_ + size_;
}

void Utf16Text::MakeRoom() {
  most_size_ = std::max(most_size_, size_);
  if (sink_ && bytes_) {
    // Whole pages go; the rest, less than one, moves to the front.
    const std::size_t pages = size_ / kDrainAlignment * kDrainAlignment;
    sink_->Put(bytes_, pages);
    size_ -= pages;
    std::memmove(bytes_, bytes_ + pages, size_);
    return;
  }
  const std::size_t wanted =
      sink_ ? kDrainBytes
            : std::max<std::size_t>({2 * room_, size_ + 1, 4096}) +
                  kSpareBytes + kDrainAlignment;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[wanted]);
  void* start = buffer.get();
  std::size_t space = wanted;
  std::align(kDrainAlignment, 1, start, space);  // fits: space > a page
  unsigned char* const bytes = static_cast<unsigned char*>(start);
  if (size_ > 0) std::memcpy(bytes, bytes_, size_);
  WipeBuffer();
  buffer_ = std::move(buffer);
  allocated_ = wanted;
  bytes_ = bytes;
  room_ = space - kSpareBytes;
}

void Utf16Text::Drain() {
  most_size_ = std::max(most_size_, size_);
  if (!sink_ || size_ == 0) return;
  sink_->Put(bytes_, size_);
  size_ = 0;
}

}  // namespace mybook
