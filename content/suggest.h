// "Did you mean": the name among a few that a misspelt one was meant to be,
// for the messages of an unknown command, option or JSON key.
#ifndef MYBOOK_CONTENT_SUGGEST_H_
#define MYBOOK_CONTENT_SUGGEST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mybook::content {

// The edits (insertions, deletions, substitutions of one byte) that turn
// `a` into `b`, in time |a| * |b| and memory |b|.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate closest to `name`: one that differs from it only in case,
// else the nearest within 2 edits (the first of equals), else "". A name
// longer than any candidate by more than 2 is none of them, and is not
// compared.
std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace mybook::content

#endif  // MYBOOK_CONTENT_SUGGEST_H_
