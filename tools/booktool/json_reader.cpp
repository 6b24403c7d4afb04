// A SAX handler that builds the value as the library's own DOM parser
// does, with a stack of the open containers and their paths.
#include "tools/booktool/json_reader.h"

#include <utility>
#include <vector>

#include "tools/booktool/tool_error.h"

namespace mybook::booktool {

namespace {

class PathBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  PathBuilder(Json* root, const LessonHandler& on_lesson)
      : root_(root), on_lesson_(on_lesson) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool b) { return Put(b); }
  bool number_integer(number_integer_t v) { return Put(v); }
  bool number_unsigned(number_unsigned_t v) { return Put(v); }
  bool number_float(number_float_t v, const string_t&) { return Put(v); }
  bool string(string_t& s) { return Put(std::move(s)); }
  bool binary(binary_t& b) { return Put(Json::binary(std::move(b))); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }

  bool key(string_t& k) {
    Frame& f = stack_.back();
    if (f.value->contains(k)) {
      throw BookError(Join(Path(), k) + ": the key is given twice");
    }
    f.key = std::move(k);
    return true;
  }

  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) {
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
    throw BookError((where.empty() ? "" : where + ": ") + what);
  }

 private:
  struct Frame {
    Json* value;
    std::string key;        // an object's current key
    std::size_t index = 0;  // an array's next index
    bool lessons = false;   // the top-level "Lessons": elements go to the handler
  };

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

  // The path of the innermost open container.
  std::string Path() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < stack_.size(); ++i) path = Step(path, stack_[i]);
    return path;
  }

  // The path of the value that comes next.
  std::string Here() const { return Step(Path(), stack_.back()); }

  static std::string Step(const std::string& path, const Frame& f) {
    return f.value->is_object()
               ? Join(path, f.key)
               : path + "[" + std::to_string(f.index) + "]";
  }

  // Where the next value goes, and the value itself.
  Json* Place(Json&& v) {
    if (stack_.empty()) {
      *root_ = std::move(v);
      return root_;
    }
    Frame& f = stack_.back();
    if (f.value->is_object()) {
      // key() has made sure that the key is new: no second search.
      auto& members = static_cast<Json::object_t::Container&>(
          f.value->get_ref<Json::object_t&>());
      members.emplace_back(f.key, std::move(v));  // the key stays for paths
      return &members.back().second;
    }
    f.value->push_back(std::move(v));
    return &f.value->back();
  }

  bool Put(Json&& v) {
    Place(std::move(v));
    Placed();
    return true;
  }

  // A value is complete in the innermost open container.
  void Placed() {
    if (stack_.empty()) return;
    Frame& f = stack_.back();
    if (f.lessons) {
      on_lesson_(f.value->back(), Here());
      f.value->erase(f.value->size() - 1);
    }
    if (f.value->is_array()) ++f.index;
  }

  bool Open(Json&& container) {
    const bool lessons = on_lesson_ && stack_.size() == 1 &&
                         stack_[0].value->is_object() &&
                         stack_[0].key == "Lessons" && container.is_array();
    Json* v = Place(std::move(container));
    stack_.push_back({v, std::string(), 0, lessons});
    return true;
  }

  bool Close() {
    stack_.pop_back();
    Placed();
    return true;
  }

  Json* root_;
  const LessonHandler& on_lesson_;
  std::vector<Frame> stack_;
};

}  // namespace

Json ReadJsonDocument(std::istream& in, const LessonHandler& on_lesson) {
  Json root;
  PathBuilder builder(&root, on_lesson);
  Json::sax_parse(in, &builder);
  return root;
}

Json ReadJsonDocument(const char* text, std::size_t n,
                      const LessonHandler& on_lesson) {
  Json root;
  PathBuilder builder(&root, on_lesson);
  Json::sax_parse(text, text + n, &builder);
  return root;
}

}  // namespace mybook::booktool
