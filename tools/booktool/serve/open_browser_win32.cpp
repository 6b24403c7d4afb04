// The shell's own opener for the URL: the user's default browser.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include <utf8.h>

#include "tools/booktool/serve/serve_command.h"

namespace mybook::booktool {

bool OpenInBrowser(const std::string& url) {
  std::wstring wide;
  utf8::utf8to16(url.begin(), url.end(), std::back_inserter(wide));
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace mybook::booktool
