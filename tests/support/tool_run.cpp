#include "tests/support/tool_run.h"

#include <sstream>

#include "tools/booktool/booktool.h"

namespace mybook::testing {

ToolRun Tool(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"booktool"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  ToolRun run;
  run.status = booktool::RunBookTool(static_cast<int>(argv.size()), argv.data(),
                                     out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace mybook::testing
