// The tool's own entry, over string streams that nobody reads.
#include "bench/run_tool.h"

#include <sstream>

#include "tools/booktool/booktool.h"

namespace mybook::bench {

int RunTool(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"booktool"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in;
  std::ostringstream out, err;
  booktool::Console console;
  console.in = &in;
  console.out = &out;
  console.err = &err;
  return booktool::RunBookTool(static_cast<int>(argv.size()), argv.data(), console);
}

}  // namespace mybook::bench
