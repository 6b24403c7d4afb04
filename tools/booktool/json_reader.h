// Reads a JSON document through the JSON library's event parser, knowing at
// every value the path where it stands (Lessons[3].KeySentences[2].English),
// so that every fault is a message with its place: a syntax error, a number
// no double holds (1e400), a key given twice in one object (refused, not
// last-one-wins). The elements of the top-level "Lessons" array can be
// handed over one by one as they complete, so that a large book never
// stands whole in memory as a JSON tree.
#ifndef MYBOOK_TOOLS_BOOKTOOL_JSON_READER_H_
#define MYBOOK_TOOLS_BOOKTOOL_JSON_READER_H_

#include <cstddef>
#include <functional>
#include <istream>
#include <string>

#include "tools/booktool/text_codec.h"

namespace mybook::booktool {

// Called with each lesson, its path ("Lessons[0]") and its index.
using LessonHandler =
    std::function<void(const Json& lesson, const std::string& path)>;

// The document in `in`; with `on_lesson`, the "Lessons" array of the
// top-level object is left empty and each of its elements goes to
// `on_lesson` instead. Throws BookError naming the place of a fault.
Json ReadJsonDocument(std::istream& in, const LessonHandler& on_lesson = {});

// The same over the `n` bytes at `text`.
Json ReadJsonDocument(const char* text, std::size_t n,
                      const LessonHandler& on_lesson = {});

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_JSON_READER_H_
