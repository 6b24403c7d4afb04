#include "content/json_reader.h"

namespace mybook::content {

void JsonPlace::AppendStep(const Frame& f, std::string* path) {
  if (f.object) {
    if (!path->empty()) path->push_back('.');
    path->append(f.key);
  } else {
    path->append("[").append(std::to_string(f.index)).append("]");
  }
}

// Built in one pass: a deep document's path costs its length, not its
// length once a level.
std::string JsonPlace::Path() const {
  std::string path;
  for (std::size_t i = 0; i + 1 < stack_.size(); ++i) AppendStep(stack_[i], &path);
  return path;
}

std::string JsonPlace::Here() const {
  std::string path = Path();
  AppendStep(stack_.back(), &path);
  return path;
}

std::string JsonPlace::ParseFault(std::size_t position, const std::exception& e) const {
  // The parser quotes the bytes it stopped at, which need not be UTF-8.
  std::string what = EscapeInvalidUtf8(e.what());
  const std::size_t bracket = what.find("] ");
  if (what.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos) {
    what.erase(0, bracket + 2);
  }
  const std::string where = stack_.empty() ? std::string() : Here();
  // Syntax errors name their line and column already; the rest get the
  // byte where the parser stood.
  if (what.find(" at line ") == std::string::npos) {
    what += " (byte " + std::to_string(position) + ")";
  }
  return (where.empty() ? "" : where + ": ") + what;
}

void ParseJson(std::istream& in, JsonEvents* events) { Json::sax_parse(in, events); }

void ParseJson(const char* text, std::size_t n, JsonEvents* events) {
  Json::sax_parse(text, text + n, events);
}

}  // namespace mybook::content
