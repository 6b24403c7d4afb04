// booktool: the command-line tool for the people who make and check books.
// Usage: booktool {info|export|build|check} ...; booktool --help.
#include <iostream>

#include "tools/booktool/booktool.h"

int main(int argc, char** argv) {
  return mybook::booktool::RunBookTool(argc, argv, std::cout, std::cerr);
}
