// booktool: the command-line tool for the people who make and check books.
// Usage: booktool {info|export|build|check} ...; booktool --help.
#include <iostream>

#include "tools/booktool/booktool.h"
#include "tools/booktool/tool_error.h"

#if defined(_WIN32)
#include <string>
#include <vector>

#include <utf8.h>

// Windows hands the arguments over as UTF-16, so that any path arrives
// whole; the tool works in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args(static_cast<std::size_t>(argc));
  std::vector<const char*> pointers;
  for (int i = 0; i < argc; ++i) {
    const std::u16string units(argv[i], argv[i] + std::char_traits<wchar_t>::length(argv[i]));
    try {
      utf8::utf16to8(units.begin(), units.end(), std::back_inserter(args[i]));
    } catch (const utf8::exception&) {
      std::cerr << "booktool: argument " << i << " is not valid UTF-16\n";
      return mybook::booktool::kExitUsage;
    }
    pointers.push_back(args[i].c_str());
  }
  return mybook::booktool::RunBookTool(argc, pointers.data(), std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  return mybook::booktool::RunBookTool(argc, argv, std::cout, std::cerr);
}
#endif
