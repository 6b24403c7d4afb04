#include "content/json_reader.h"

namespace mybook::content {

std::string JsonPlace::Step(const std::string& path, const Frame& f) {
  return f.object ? Join(path, f.key) : path + "[" + std::to_string(f.index) + "]";
}

std::string JsonPlace::Path() const {
  std::string path;
  for (std::size_t i = 0; i + 1 < stack_.size(); ++i) path = Step(path, stack_[i]);
  return path;
}

std::string JsonPlace::Here() const { return Step(Path(), stack_.back()); }

std::string JsonPlace::ParseFault(std::size_t position, const std::exception& e) const {
  std::string what = e.what();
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
