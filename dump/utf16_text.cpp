// Utf16Text: the buffer's room; what is written into it is in the header,
// so that a block's appends compile into its writer.
#include "dump/utf16_text.h"

#include <algorithm>
#include <cstring>

namespace mybook {

Utf16Text::Utf16Text(ByteSink* sink) : sink_(sink) {}

unsigned char* Utf16Text::Write(unsigned char* at, Title title) {
  for (std::size_t i = 0; i < kMyBookTitleUnits && title.units[i] != 0; ++i) {
    StoreLE16(at, static_cast<std::uint16_t>(title.units[i]));
    at += 2;
  }
  return at;
}

void Utf16Text::Append(std::u16string_view units) {
  constexpr std::size_t kMostUnits = kBlockBytes / 2;
  do {
    const std::u16string_view piece = units.substr(0, kMostUnits);
    Block(this).Append(piece);
    units.remove_prefix(piece.size());
  } while (!units.empty());
}

unsigned char* Utf16Text::MakeRoomAt(unsigned char* at) {
  size_ = static_cast<std::size_t>(at - bytes_.get());
  MakeRoom();
  return bytes_.get() + size_;
}

void Utf16Text::MakeRoom() {
  if (sink_) {
    Drain();
    if (!bytes_) {
      bytes_.reset(new unsigned char[kDrainBytes]);
      room_ = kDrainBytes - kSpareBytes;
    }
    return;
  }
  const std::size_t room = std::max<std::size_t>({2 * room_, size_ + 1, 4096});
  std::unique_ptr<unsigned char[]> grown(new unsigned char[room + kSpareBytes]);
  if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
  bytes_ = std::move(grown);
  room_ = room;
}

void Utf16Text::Drain() {
  if (!sink_ || size_ == 0) return;
  sink_->Put(bytes_.get(), size_);
  size_ = 0;
}

}  // namespace mybook
