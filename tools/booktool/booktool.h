// The booktool command line: parses the arguments, runs one subcommand and
// turns every failure into a message on stderr and an exit status
// (0 success, 1 a book or file problem, 2 a usage error).
#ifndef MYBOOK_TOOLS_BOOKTOOL_BOOKTOOL_H_
#define MYBOOK_TOOLS_BOOKTOOL_BOOKTOOL_H_

#include "tools/booktool/console.h"

namespace mybook::booktool {

int RunBookTool(int argc, const char* const* argv, const Console& console);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_BOOKTOOL_H_
