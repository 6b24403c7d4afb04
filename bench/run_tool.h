// booktool run in process for the benchmarks, its messages dropped.
#ifndef MYBOOK_BENCH_RUN_TOOL_H_
#define MYBOOK_BENCH_RUN_TOOL_H_

#include <string>
#include <vector>

namespace mybook::bench {

// booktool with `args` (without the program's name); its exit status.
int RunTool(const std::vector<std::string>& args);

}  // namespace mybook::bench

#endif  // MYBOOK_BENCH_RUN_TOOL_H_
