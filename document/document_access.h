// The core's own way into a Document's members, for the code that opens,
// saves and checks one (and the tests' helper that makes one from a tree
// and its image). Private to the build.
#ifndef MYBOOK_DOCUMENT_DOCUMENT_ACCESS_H_
#define MYBOOK_DOCUMENT_DOCUMENT_ACCESS_H_

#include <vector>

#include "document/document.h"

namespace mybook {

struct DocumentAccess {
  static tagBookInfo& tree(Document& doc) { return doc.tree_; }
  static std::vector<unsigned char>& image(Document& doc) { return doc.image_; }
};

}  // namespace mybook

#endif  // MYBOOK_DOCUMENT_DOCUMENT_ACCESS_H_
