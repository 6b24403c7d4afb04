// CMyBook::MyCreateDirectoryWithFileName: the directory walk of a path, with
// every prefix handed to the platform. Failures are ignored; the open of
// the file that follows decides.
#include "book/MyBook.h"
#include "image/directory_walk.h"
#include "platform/directory.h"

void CMyBook::MyCreateDirectoryWithFileName(const MyBookChar* path) {
  mybook::ForEachDirectoryOfPath(
      path, [](const MyBookChar* name) { mybook::MakeDirectory(name); });
}
