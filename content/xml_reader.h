// XML read with expat, fed in pieces as they come (out of a zip entry, out
// of a file), for the translators' files. Element and attribute names are
// given by their local name, the prefix left aside: the files this reads
// are told apart by their elements alone. A document type
// declaration is refused, so no entity can grow a file beyond its bytes.
#ifndef MYBOOK_CONTENT_XML_READER_H_
#define MYBOOK_CONTENT_XML_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace mybook::content {

// An element's attributes as expat gives them: name, value, ..., null.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** list) : list_(list) {}
  // The value of the attribute whose local name is `name`, or null.
  const char* Get(std::string_view name) const;

 private:
  const char** list_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // May throw BookError: the parse stops, and Feed throws it.
  virtual void Start(std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void End(std::string_view name) = 0;
  // Character data in pieces, in order; entities and CDATA resolved.
  virtual void Text(std::string_view text) = 0;
};

class XmlStream {
 public:
  explicit XmlStream(XmlHandler* handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses the next `n` bytes; `last` for the end of the document. Throws
  // BookError("line L, column C: ...") for XML that is not well formed, a
  // document type declaration, or what the handler threw.
  void Feed(const char* data, std::size_t n, bool last);
  // The same for bytes written straight into the parser's own buffer: Room
  // gives `n` bytes to fill (null when memory runs out), FeedRoom parses
  // the first `filled` of them.
  char* Room(std::size_t n);
  void FeedRoom(std::size_t filled, bool last);

  // Where the parse stands, 1-based, for a handler's messages.
  std::string Where() const;

 private:
  // Throws for a parse that stopped: the handler's error, a document type,
  // XML that is not well formed.
  void Check(int status);

  struct Parser;
  Parser* parser_;
};

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_XML_READER_H_
