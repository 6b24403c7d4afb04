// The editor's HTTP server: the page, its script and style, and the JSON
// calls of the session, on the loopback addresses alone. Every request
// passes request_checks.h's checks before it is routed and before its body
// is read; every answer forbids framing, scripts from elsewhere, caching
// and sniffing.
//
// The server runs on threads of its own (cpp-httplib's pool); the session
// serializes what they ask of the book.
#ifndef MYBOOK_TOOLS_BOOKTOOL_SERVE_EDITOR_SERVER_H_
#define MYBOOK_TOOLS_BOOKTOOL_SERVE_EDITOR_SERVER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/booktool/serve/book_session.h"

namespace httplib {
class Server;
}

namespace mybook::booktool::serve {

class EditorServer {
 public:
  EditorServer(BookSession* session, std::string token);
  ~EditorServer();  // stops it
  EditorServer(const EditorServer&) = delete;
  EditorServer& operator=(const EditorServer&) = delete;

  // Listens on 127.0.0.1 and, where the system has it, [::1], on `port`
  // (0: one the system picks, the same on both), and answers from threads
  // of its own until Stop. Throws BookError when 127.0.0.1 cannot be bound.
  void Start(std::uint16_t port);
  void Stop();

  std::uint16_t port() const { return port_; }
  bool ipv6() const { return servers_.size() > 1; }
  // The address to open: the port and the token.
  std::string Url() const;

 private:
  void SetUp(httplib::Server* server);

  BookSession* session_;
  std::string token_;
  std::uint16_t port_ = 0;
  std::vector<std::unique_ptr<httplib::Server>> servers_;
  std::vector<std::thread> threads_;
};

}  // namespace mybook::booktool::serve

#endif  // MYBOOK_TOOLS_BOOKTOOL_SERVE_EDITOR_SERVER_H_
