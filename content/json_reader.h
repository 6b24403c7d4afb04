// Reads a JSON document through the JSON library's event parser, knowing at
// every value the path where it stands (Lessons[3].KeySentences[2].English),
// so that every fault is a message with its place: a syntax error, a number
// no double holds (1e400). No tree of the document is built: the events go
// to the reader's handler as the parser meets them.
#ifndef MYBOOK_CONTENT_JSON_READER_H_
#define MYBOOK_CONTENT_JSON_READER_H_

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "content/text_codec.h"

namespace mybook::content {

// The place of the parser in the document: the containers open around it,
// with each object's current key and each array's next index.
class JsonPlace {
 public:
  // A key in the innermost open object.
  void Key(const std::string& key) { stack_.back().key = key; }
  // A container opens as the next value.
  void Open(bool object) { stack_.push_back({object, std::string(), 0}); }
  // How many containers are open.
  std::size_t Depth() const { return stack_.size(); }
  // The innermost container closes: a value complete in the one around it.
  void Close() {
    stack_.pop_back();
    Placed();
  }
  // A scalar is complete in the innermost container.
  void Placed() {
    if (!stack_.empty() && !stack_.back().object) ++stack_.back().index;
  }

  // "Lessons[3]" and "BookId" are joined as "Lessons[3].BookId".
  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }
  // The path of the innermost open container.
  std::string Path() const;
  // The path of the value that comes next.
  std::string Here() const;

  // The message of a fault the parser reports at byte `position`, with its
  // place.
  std::string ParseFault(std::size_t position, const std::exception& e) const;

 private:
  struct Frame {
    bool object;
    std::string key;        // an object's current key
    std::size_t index = 0;  // an array's next index
  };

  static void AppendStep(const Frame& f, std::string* path);

  std::vector<Frame> stack_;
};

// The JSON library's event handler.
using JsonEvents = nlohmann::json_sax<Json>;

// Parses the document in `in`, or the `n` bytes at `text`, into `events`.
// Exceptions from `events` pass through.
void ParseJson(std::istream& in, JsonEvents* events);
void ParseJson(const char* text, std::size_t n, JsonEvents* events);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_JSON_READER_H_
