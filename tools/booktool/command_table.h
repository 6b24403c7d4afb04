// The commands of booktool, one registration each: its name, what it does,
// the examples its help shows, the exit status of its trouble, and the
// function that adds its options and binds its run to them. Adding a
// command is its runner and one entry in Commands() (command_table.cpp);
// the manual and the shell completions fail their tests until they name
// it (tests/man_page_check.cmake, tests/completion_check.cmake).
#ifndef MYBOOK_TOOLS_BOOKTOOL_COMMAND_TABLE_H_
#define MYBOOK_TOOLS_BOOKTOOL_COMMAND_TABLE_H_

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/booktool/console.h"

namespace mybook::booktool {

// What a parsed command reads and writes, so that no output is written
// over an input: paths, "-" for stdin and stdout; an empty output is none.
struct CommandFiles {
  std::vector<std::string> inputs;
  std::string output;
};

// A command bound to the options CLI11 fills in.
struct BoundCommand {
  std::function<int(const Console&)> run;
  std::function<CommandFiles()> files;
};

struct CommandExample {
  const char* arguments;  // after "booktool "
  const char* effect;
};

struct CommandEntry {
  const char* name;
  const char* summary;
  std::vector<CommandExample> examples;
  // The status of any failure but a usage error (2): 1, or 2 for the
  // commands whose 1 means an answer (diff: different; check: faults).
  int trouble;
  BoundCommand (*set_up)(CLI::App* command);
};

const std::vector<CommandEntry>& Commands();

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_COMMAND_TABLE_H_
