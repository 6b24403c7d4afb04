// A Document's life: it owns its tree, its image and its password, and
// wipes what may be plaintext (the image, the titles, the password) before
// the memory goes.
#include "document/document.h"

#include <utility>

#include "crypto/wipe.h"
#include "image/tree_wipe.h"

namespace mybook {

namespace {

void WipeAll(tagBookInfo& tree, std::vector<unsigned char>& image, std::string& password) {
  WipeTitles(tree);
  Wipe(image.data(), image.size());
  Wipe(password.data(), password.size());
}

}  // namespace

Document::Document() = default;

Document::~Document() { WipeAll(tree_, image_, password_); }

Document::Document(Document&& other) noexcept { *this = std::move(other); }

Document& Document::operator=(Document&& other) noexcept {
  if (this == &other) return *this;
  WipeAll(tree_, image_, password_);
  tree_ = std::move(other.tree_);
  image_ = std::move(other.image_);
  password_ = std::move(other.password_);
  encrypted_ = other.encrypted_;
  version_ = other.version_;
  other.tree_ = tagBookInfo();
  other.image_.clear();
  Wipe(other.password_.data(), other.password_.capacity());  // a short one stays behind
  other.password_.clear();
  other.encrypted_ = false;
  other.version_ = 0;
  return *this;
}

}  // namespace mybook
