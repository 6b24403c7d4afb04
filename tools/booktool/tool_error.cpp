// Error lines, escaped as view escapes a terminal's text.
#include "tools/booktool/tool_error.h"

#include "content/text_codec.h"

namespace mybook::booktool {

void PrintError(const Console& console, const std::string& message) {
  std::string shown;
  for (const char c : content::EscapeControls(message)) {
    if (c == '\n') {
      shown += "\\u000A";
    } else {
      shown += c;
    }
  }
  *console.err << "booktool: " << shown << '\n';
}

}  // namespace mybook::booktool
