// booktool: the command-line tool for the people who make and check books.
// Usage: booktool COMMAND ...; booktool help.
#include <unistd.h>

#include <iostream>

#include "tools/booktool/booktool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  mybook::booktool::Console console;
  console.in = &std::cin;
  console.out = &std::cout;
  console.err = &std::cerr;
  console.in_terminal = ::isatty(STDIN_FILENO) == 1;
  console.out_terminal = ::isatty(STDOUT_FILENO) == 1;
  console.err_terminal = ::isatty(STDERR_FILENO) == 1;
  return mybook::booktool::RunBookTool(argc, argv, console);
}
