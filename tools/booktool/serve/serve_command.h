// `booktool serve`: the book editor in the browser, on a server of the
// loopback addresses that lives as long as the command.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_SERVE_COMMAND_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_SERVE_COMMAND_H_

#include <cstdint>
#include <string>

#include "tools/booktool/commands.h"
#include "tools/booktool/console.h"

namespace mybook::booktool {

struct ServeRequest {
  BookSource source;
  std::string media_dir;  // empty: no wave files are played
  std::uint16_t port = 0; // 0: one the system picks
  bool open_browser = true;
};

// Opens the book, prints the address (with its token) on stdout, opens the
// system's browser on it unless told not to or there is no display, and
// serves until Ctrl-C. A Ctrl-C while edits are unsaved says so and ends
// only at a second one.
int RunServe(const ServeRequest& request, const Console& console);

// Asks the system to open `url` in the user's browser: nothing happens
// where there is no display. Returns whether a browser was asked.
bool OpenInBrowser(const std::string& url);

}  // namespace mybook::booktool

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_SERVE_COMMAND_H_
