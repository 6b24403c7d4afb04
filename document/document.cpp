// A Document's life: made empty, moved, and its plaintext wiped at the end.
#include "document/document.h"

#include <utility>

#include "crypto/wipe.h"

namespace mybook {

Document::Document() = default;

Document::~Document() {
  if (encrypted_) {
    Wipe(image_.data(), image_.size());
    Wipe(password_.data(), password_.size());
  }
}

Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::encrypted() const { return encrypted_; }

}  // namespace mybook
