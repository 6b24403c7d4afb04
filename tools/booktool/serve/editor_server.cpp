// The pre-routing handler holds every check, so that no route can be
// reached around it, and it runs before cpp-httplib reads a body: a body
// it refuses is never read. Answers that refuse close the connection, so
// an unread body is not taken for the next request.
#include "tools/booktool/serve/editor_server.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/booktool/serve/page_assets.h"
#include "tools/booktool/serve/request_checks.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool::serve {

namespace {

constexpr char kPolicy[] =
    "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// The bytes of a wave file the editor plays, read whole: a sentence's
// recording is seconds long.
constexpr std::uintmax_t kMostWaveBytes = 64u << 20;

void Answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace),
                  "application/json; charset=utf-8");
}

void Refuse(httplib::Response& res, int status, const std::string& code,
            const std::string& message) {
  Answer(res, status, Json{{"Error", code}, {"Message", message}});
  res.set_header("Connection", "close");
}

Json Body(const httplib::Request& req) {
  Json body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded()) throw RequestError(400, "invalid", "the body is not JSON");
  return body;
}

}  // namespace

EditorServer::EditorServer(BookSession* session, std::string token)
    : session_(session), token_(std::move(token)) {}

EditorServer::~EditorServer() { Stop(); }

std::string EditorServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_;
}

void EditorServer::SetUp(httplib::Server* server) {
  server->set_payload_max_length(kMaxBodyBytes);
  server->set_keep_alive_max_count(100);
  // A connection kept alive holds a thread until it times out, and Stop
  // waits for that thread: a second, not five.
  server->set_keep_alive_timeout(1);
  // Answers go out as written: an answer held back for the client's
  // delayed acknowledgement would cost a round trip tens of milliseconds.
  server->set_tcp_nodelay(true);
  // No SO_REUSEPORT: no other program may listen on the editor's port.
  server->set_socket_options([](socket_t sock) {
#ifdef _WIN32
    BOOL on = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
               sizeof on);
#else
    (void)sock;
#endif
  });
  server->set_default_headers({{"Content-Security-Policy", kPolicy},
                               {"X-Content-Type-Options", "nosniff"},
                               {"X-Frame-Options", "DENY"},
                               {"Referrer-Policy", "no-referrer"},
                               {"Cache-Control", "no-store"},
                               {"Cross-Origin-Resource-Policy", "same-origin"}});

  server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    using Result = httplib::Server::HandlerResponse;
    if (!HostAllowed(req.get_header_value("Host"), port_)) {
      Refuse(res, 421, "host", "this server answers to 127.0.0.1, localhost and [::1] only");
      return Result::Handled;
    }
    if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
      Refuse(res, 405, "method", "the editor takes GET and POST only");
      return Result::Handled;
    }
    switch (CheckBody(req.get_header_value("Content-Length"), req.has_header("Content-Length"),
                      req.get_header_value("Transfer-Encoding"),
                      req.has_header("Transfer-Encoding"))) {
      case BodyVerdict::kLengthRequired:
        Refuse(res, 411, "length", "a body needs a Content-Length");
        return Result::Handled;
      case BodyVerdict::kTooLarge:
        Refuse(res, 413, "too-large", "the body is larger than the editor takes");
        return Result::Handled;
      case BodyVerdict::kBadLength:
        Refuse(res, 400, "length", "the Content-Length is no number");
        return Result::Handled;
      case BodyVerdict::kAllowed:
        if (req.method != "POST") {
          Refuse(res, 400, "body", "only a POST has a body");
          return Result::Handled;
        }
        break;
      case BodyVerdict::kNone:
        break;
    }
    // The first URL's token, exchanged for the cookie and dropped from the
    // address bar and the history.
    if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
      if (!TokenMatches(req.get_param_value("token"), token_)) {
        Refuse(res, 403, "token", "the token is not this server's");
        return Result::Handled;
      }
      res.status = 303;
      res.set_header("Set-Cookie", SessionCookieHeader(token_));
      res.set_header("Location", "/");
      return Result::Handled;
    }
    const std::optional<std::string> cookie = SessionCookie(req.get_header_value("Cookie"));
    if (!cookie || !TokenMatches(*cookie, token_)) {
      Refuse(res, 403, "token",
             "open the address that booktool serve printed, with its token");
      return Result::Handled;
    }
    if (req.method == "POST") {
      if (!IsJsonContentType(req.get_header_value("Content-Type"))) {
        Refuse(res, 415, "content-type", "a change is sent as application/json");
        return Result::Handled;
      }
      if (!OriginAllowed(req.get_header_value("Origin"), port_)) {
        Refuse(res, 403, "origin", "a change comes from the editor's own page");
        return Result::Handled;
      }
    }
    return Result::Unhandled;
  });

  server->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const RequestError& e) {
          Answer(res, e.http_status, Json{{"Error", e.code}, {"Message", e.what()}});
        } catch (const std::exception& e) {
          Answer(res, 500, Json{{"Error", "failed"}, {"Message", e.what()}});
        } catch (...) {
          Answer(res, 500, Json{{"Error", "failed"}, {"Message", "unknown failure"}});
        }
      });

  for (const char* path : {"/", "/editor.js", "/editor.css"}) {
    server->Get(path, [](const httplib::Request& req, httplib::Response& res) {
      const PageAsset* asset = FindPageAsset(req.path);
      res.set_content(asset->bytes.data(), asset->bytes.size(),
                      std::string(asset->content_type).c_str());
    });
  }
  // The page has no icon; the browser asks for one all the same.
  server->Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
  });
  server->Get("/api/book", [this](const httplib::Request&, httplib::Response& res) {
    Answer(res, 200, session_->Outline());
  });
  server->Get(R"(/api/lesson/(\d{1,9}))", [this](const httplib::Request& req,
                                                 httplib::Response& res) {
    Answer(res, 200, session_->Lesson(std::stoul(req.matches[1].str())));
  });
  server->Get("/api/search", [this](const httplib::Request& req, httplib::Response& res) {
    Answer(res, 200, session_->Search(req.get_param_value("q")));
  });
  server->Get("/api/wave", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.get_param_value("name");
    const std::optional<std::filesystem::path> file = session_->WaveFile(Utf16Of(name));
    std::error_code error;
    if (!file || std::filesystem::file_size(*file, error) > kMostWaveBytes || error) {
      Refuse(res, 404, "no-wave", "no such wave file in the media directory");
      return;
    }
    std::ifstream in(*file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      Refuse(res, 500, "failed", "the wave file cannot be read");
      return;
    }
    res.set_content(std::move(bytes), "audio/wav");
  });

  auto post = [&](const char* path, Json (BookSession::*call)(const Json&)) {
    server->Post(path, [this, call](const httplib::Request& req, httplib::Response& res) {
      Answer(res, 200, (session_->*call)(Body(req)));
    });
  };
  post("/api/edit", &BookSession::Edit);
  post("/api/undo", &BookSession::Undo);
  post("/api/redo", &BookSession::Redo);
  post("/api/save", &BookSession::Save);
  post("/api/save-copy", &BookSession::SaveCopy);
  post("/api/reload", &BookSession::Reload);
}

void EditorServer::Start(std::uint16_t port) {
  auto v4 = std::make_unique<httplib::Server>();
  SetUp(v4.get());
  // A browser keeps up to six connections to a host, each holding a
  // thread while it is kept alive: eight answer them without a wait.
  v4->new_task_queue = [] { return new httplib::ThreadPool(8); };
  if (port == 0) {
    const int bound = v4->bind_to_any_port("127.0.0.1");
    if (bound <= 0) throw BookError("cannot listen on 127.0.0.1");
    port_ = static_cast<std::uint16_t>(bound);
  } else {
    if (!v4->bind_to_port("127.0.0.1", port)) {
      throw BookError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                      "; is another program using the port?");
    }
    port_ = port;
  }
  servers_.push_back(std::move(v4));
  // [::1] where the system has it; a system without IPv6 is served on
  // 127.0.0.1 alone.
  auto v6 = std::make_unique<httplib::Server>();
  SetUp(v6.get());
  v6->new_task_queue = [] { return new httplib::ThreadPool(8); };
  if (v6->bind_to_port("::1", port_)) servers_.push_back(std::move(v6));
  for (auto& server : servers_) {
    httplib::Server* s = server.get();
    threads_.emplace_back([s] { s->listen_after_bind(); });
  }
  // Until a server runs, its stop() does nothing, and a Stop that came
  // first would leave its thread accepting for ever.
  // (A server that failed at once is waited for a few seconds at most.)
  for (auto& server : servers_) {
    for (int waited = 0; !server->is_running() && waited < 5000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void EditorServer::Stop() {
  for (auto& server : servers_) server->stop();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
  servers_.clear();
}

}  // namespace mybook::booktool::serve
