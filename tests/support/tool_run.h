// booktool run in process, with what it printed and its exit status.
#ifndef MYBOOK_TESTS_SUPPORT_TOOL_RUN_H_
#define MYBOOK_TESTS_SUPPORT_TOOL_RUN_H_

#include <string>
#include <vector>

namespace mybook::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// booktool with `args` (without the program name).
ToolRun Tool(const std::vector<std::string>& args);

}  // namespace mybook::testing

#endif  // MYBOOK_TESTS_SUPPORT_TOOL_RUN_H_
