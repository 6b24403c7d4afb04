// The handler's exceptions never unwind through expat's C frames: each
// callback catches, stops the parser and keeps the error, which Feed throws
// once XML_Parse has returned.
#include "content/xml_reader.h"

#include <climits>
#include <cstring>
#include <exception>

#include <expat.h>

#include "content/book_error.h"

namespace mybook::content {

namespace {

// Names come as the document writes them, PREFIX:LOCAL or LOCAL: the
// parser resolves no namespaces, which the files read here need not, and
// which would make every name a long URI to look past.
std::string_view LocalName(const char* name) {
  const char* local = name;
  const char* p = name;
  for (; *p; ++p) {
    if (*p == ':') local = p + 1;
  }
  return std::string_view(local, static_cast<std::size_t>(p - local));
}

// Whether `name`, PREFIX:LOCAL or LOCAL, has the local name `local`, read
// no further than it must.
bool HasLocalName(const char* name, std::string_view local) {
  for (const char* p = name; *p; ++p) {
    if (*p != ':') continue;
    name = p + 1;
    break;
  }
  std::size_t i = 0;
  for (; i < local.size(); ++i) {
    if (name[i] != local[i]) return false;  // a NUL ends it too
  }
  return name[i] == '\0';
}

}  // namespace

const char* XmlAttributes::Get(std::string_view name) const {
  for (const char** a = list_; a && a[0]; a += 2) {
    if (HasLocalName(a[0], name)) return a[1];
  }
  return nullptr;
}

struct XmlStream::Parser {
  XML_Parser xml = nullptr;
  XmlHandler* handler = nullptr;
  std::exception_ptr error;
  bool doctype = false;

  template <class Fn>
  void Guard(Fn&& fn) {
    if (error) return;
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
      XML_StopParser(xml, XML_FALSE);
    }
  }

  static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* p = static_cast<Parser*>(self);
    p->Guard([&] { p->handler->Start(LocalName(name), XmlAttributes(attributes)); });
  }
  static void OnEnd(void* self, const XML_Char* name) {
    auto* p = static_cast<Parser*>(self);
    p->Guard([&] { p->handler->End(LocalName(name)); });
  }
  static void OnText(void* self, const XML_Char* text, int n) {
    auto* p = static_cast<Parser*>(self);
    p->Guard([&] { p->handler->Text(std::string_view(text, static_cast<std::size_t>(n))); });
  }
  static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* p = static_cast<Parser*>(self);
    p->doctype = true;
    XML_StopParser(p->xml, XML_FALSE);
  }
};

XmlStream::XmlStream(XmlHandler* handler) : parser_(new Parser) {
  parser_->handler = handler;
  parser_->xml = XML_ParserCreate("UTF-8");
  if (!parser_->xml) {
    delete parser_;
    throw std::bad_alloc();
  }
  XML_SetUserData(parser_->xml, parser_);
  XML_SetElementHandler(parser_->xml, Parser::OnStart, Parser::OnEnd);
  XML_SetCharacterDataHandler(parser_->xml, Parser::OnText);
  XML_SetStartDoctypeDeclHandler(parser_->xml, Parser::OnDoctype);
}

XmlStream::~XmlStream() {
  XML_ParserFree(parser_->xml);
  delete parser_;
}

std::string XmlStream::Where() const {
  return "line " + std::to_string(XML_GetCurrentLineNumber(parser_->xml)) + ", column " +
         std::to_string(XML_GetCurrentColumnNumber(parser_->xml) + 1);
}

char* XmlStream::Room(std::size_t n) {
  return static_cast<char*>(XML_GetBuffer(parser_->xml, static_cast<int>(n)));
}

void XmlStream::FeedRoom(std::size_t filled, bool last) {
  const XML_Status status =
      XML_ParseBuffer(parser_->xml, static_cast<int>(filled), last ? XML_TRUE : XML_FALSE);
  Check(status);
}

void XmlStream::Check(int status) {
  if (parser_->error) std::rethrow_exception(parser_->error);
  if (parser_->doctype) {
    throw BookError(Where() + ": the file declares a document type, which it may not");
  }
  if (status != XML_STATUS_OK) {
    throw BookError(Where() + ": the XML is not well formed (" +
                    XML_ErrorString(XML_GetErrorCode(parser_->xml)) + ")");
  }
}

void XmlStream::Feed(const char* data, std::size_t n, bool last) {
  do {
    const std::size_t piece = n > INT_MAX / 2 ? INT_MAX / 2 : n;
    const bool final = last && piece == n;
    Check(XML_Parse(parser_->xml, data, static_cast<int>(piece), final ? XML_TRUE : XML_FALSE));
    data += piece;
    n -= piece;
  } while (n > 0);
}

}  // namespace mybook::content
