// The editor's page, built into the program: its HTML, script and style,
// each with the type it is served as. Generated at build time from the
// files in page/ (embed_page.cmake), so that nothing is read from disk or
// the network at run time.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_PAGE_ASSETS_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_PAGE_ASSETS_H_

#include <cstddef>
#include <string_view>

namespace mybook::booktool::serve {

struct PageAsset {
  std::string_view path;          // "/editor.js"; the page itself is "/"
  std::string_view content_type;  // "text/javascript; charset=utf-8"
  std::string_view bytes;
};

// The asset served at `path`, or null.
const PageAsset* FindPageAsset(std::string_view path);

}  // namespace mybook::booktool::serve

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_PAGE_ASSETS_H_
