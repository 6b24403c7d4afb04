// booktool run in process, as the tool's tests drive it.
#ifndef MYBOOK_TESTS_SUPPORT_TOOL_RUN_H_
#define MYBOOK_TESTS_SUPPORT_TOOL_RUN_H_

#include <string>
#include <vector>

namespace mybook::test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs booktool with `args` and `input` on stdin. No stream is a terminal,
// except stdout when `terminal` is set.
ToolRun Tool(const std::vector<std::string>& args, const std::string& input = "",
             bool terminal = false);

// `text` with every `from` replaced by `to`.
std::string Replace(std::string text, const std::string& from,
                    const std::string& to);

}  // namespace mybook::test

#endif  // MYBOOK_TESTS_SUPPORT_TOOL_RUN_H_
