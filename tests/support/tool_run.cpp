/*
 * Runs the command-line tool inside the test process, with string streams as its console, and
 * hands back its status and both outputs; a text helper replaces substrings.
 */
#include "tests/support/tool_run.h"

#include <sstream>

#include "tools/booktool/booktool.h"

namespace mybook::test {

ToolRun Tool(const std::vector<std::string>& args, const std::string& input,
             bool terminal) {
  std::vector<const char*> argv = {"booktool"};
  // The pointers borrow from `args`, which outlives the call.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream in(input);
  std::ostringstream out, err;
  booktool::Console console;
  console.in = &in;
  console.out = &out;
  console.err = &err;
  console.out_terminal = terminal;
  ToolRun run;
  run.status = booktool::RunBookTool(static_cast<int>(argv.size()), argv.data(),
                                     console);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  // The search resumes after the inserted text, so replacing a with aa in aba ends at aabaa.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
       at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace mybook::test
