// booktool: the command-line tool for the people who make and check books.
// Usage: booktool COMMAND ...; booktool help.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/booktool/booktool.h"
#include "tools/booktool/standard_output.h"
#include "tools/booktool/terminal.h"
#include "tools/booktool/tool_error.h"

#if defined(_WIN32)
#include <utf8.h>
#endif

namespace {

int RunGuarded(int argc, const char* const* argv);

// No exception leaves main: RunBookTool reports the failures of commands;
// what is left (memory running out while the arguments are parsed) is one
// message too.
int Run(int argc, const char* const* argv) {
  mybook::booktool::Console errors;
  errors.err = &std::cerr;
  try {
    return RunGuarded(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "booktool: out of memory\n";
  } catch (const std::exception& e) {
    // What the exception says may quote an argument: escaped as every
    // error line is.
    mybook::booktool::PrintError(errors, std::string("unexpected failure: ") + e.what());
  } catch (...) {
    std::cerr << "booktool: unexpected failure\n";
  }
  return mybook::booktool::kExitBookProblem;
}

int RunGuarded(int argc, const char* const* argv) {
  mybook::booktool::UseBinaryStandardStreams();
  std::ios::sync_with_stdio(false);
  // stdout through a buffer that keeps why a write failed; std::cout is
  // left unused.
  mybook::booktool::StdoutBuffer out_buffer;
  std::ostream out(&out_buffer);
  mybook::booktool::Console console;
  console.in = &std::cin;
  console.out = &out;
  console.err = &std::cerr;
  console.out_buffer = &out_buffer;
  using mybook::booktool::IsTerminal;
  using mybook::booktool::StandardStream;
  console.in_terminal = IsTerminal(StandardStream::kIn);
  console.out_terminal = IsTerminal(StandardStream::kOut);
  console.err_terminal = IsTerminal(StandardStream::kErr);
  return mybook::booktool::RunBookTool(argc, argv, console);
}

}  // namespace

#if defined(_WIN32)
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
  return Run(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
