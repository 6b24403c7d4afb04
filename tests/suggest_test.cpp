// The closest of a few names, for "did you mean": a typo or another case
// finds its name, a name far from all finds none, and a long one is not
// compared at all.
#include "content/suggest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mybook::content {
namespace {

TEST(SuggestTest, ClosestNameWithinTwoEditsOrCase) {
  const std::vector<std::string_view> keys = {"SentenceId", "Interval", "Role", "English",
                                              "PartEnglish", "Chinese"};
  struct Case {
    std::string name;
    std::string meant;
  };
  const Case cases[] = {
      {"Englsh", "English"},           // one deletion
      {"Engilsh", "English"},          // two edits
      {"english", "English"},          // case alone
      {"SENTENCEID", "SentenceId"},    // case alone, however far in edits
      {"Rol", "Role"},
      {"Colour", ""},                  // near nothing
      {"Engl", ""},                    // three edits
      {"", ""},
      {std::string(100000, 'x'), ""},  // longer than any key by far
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    EXPECT_EQ(ClosestName(c.name, keys), c.meant);
  }
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
}

}  // namespace
}  // namespace mybook::content
