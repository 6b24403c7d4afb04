// booktool: the command-line tool for the people who make and check books.
// Usage: booktool COMMAND ...; booktool help.
#include <iostream>

#include "tools/booktool/booktool.h"
#include "tools/booktool/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  mybook::booktool::Console console;
  console.in = &std::cin;
  console.out = &std::cout;
  console.err = &std::cerr;
  using mybook::booktool::IsTerminal;
  using mybook::booktool::StandardStream;
  console.in_terminal = IsTerminal(StandardStream::kIn);
  console.out_terminal = IsTerminal(StandardStream::kOut);
  console.err_terminal = IsTerminal(StandardStream::kErr);
  return mybook::booktool::RunBookTool(argc, argv, console);
}
