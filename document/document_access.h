// The core's own reach into a Document's members, for the opens and the
// save. Private to document/.
#ifndef MYBOOK_DOCUMENT_DOCUMENT_ACCESS_H_
#define MYBOOK_DOCUMENT_DOCUMENT_ACCESS_H_

#include <string>
#include <utility>
#include <vector>

#include "document/document.h"

namespace mybook {

struct DocumentAccess {
  static tagBookInfo& Tree(Document& doc) { return doc.tree_; }
  static std::vector<unsigned char>& Image(Document& doc) { return doc.image_; }
  static const std::string& Password(const Document& doc) { return doc.password_; }

  // `doc` takes the book: tree, image and the password it was opened with
  // (empty and `encrypted` false for a plain book); what it held is wiped.
  static void Take(Document& doc, tagBookInfo&& tree, std::vector<unsigned char>&& image,
                   std::string&& password, bool encrypted) {
    Document fresh;
    fresh.tree_ = std::move(tree);
    fresh.image_ = std::move(image);
    fresh.password_ = std::move(password);
    fresh.encrypted_ = encrypted;
    doc = std::move(fresh);
  }
};

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_DOCUMENT_ACCESS_H_
