// The command's run: the book opened through the session, the server
// started, then the main thread waits for Ctrl-C while the server's
// threads answer.
#include "tools/booktool/serve/serve_command.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "tools/booktool/password.h"
#include "tools/booktool/serve/book_session.h"
#include "tools/booktool/serve/editor_server.h"
#include "tools/booktool/serve/request_checks.h"
#include "tools/booktool/tool_error.h"
#include "tools/booktool/tool_files.h"

namespace mybook::booktool {

namespace {

// Runs the editor for one command: the password is read if the book is encrypted, the session
// opens the book, and the server answers from that session once its URL is printed. The main
// thread then only polls two flags every 100 ms, which the signal handlers set. A Ctrl-C or a
// termination ends the loop, after which the server is stopped and edits still unsaved are
// reported as dropped.
volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t terminated = 0;

extern "C" void OnInterrupt(int) {
  interrupts = interrupts + 1;
  std::signal(SIGINT, OnInterrupt);  // where the handler is reset on delivery
}

// A termination is no user at the keyboard to ask: it ends at once.
extern "C" void OnTerminate(int) { terminated = 1; }

}  // namespace

int RunServe(const ServeRequest& request, const Console& console) {
  if (IsStandardStream(request.source.path)) {
    throw UsageError("serve edits a book file, not stdin: it saves back to the file");
  }
  Password password;
  if (request.source.decryption.encrypted) {
    ReadPassword(request.source.decryption.password_file, console, PasswordUse::kOpen, &password);
  }
  std::optional<serve::MediaDirectory> media;
  if (!request.media_dir.empty()) media.emplace(std::filesystem::u8path(request.media_dir));
  serve::BookSession session(request.source.path, request.source.decryption.encrypted,
                             &password, std::move(media));
  // The server is given the session's address, so the session is declared first and outlives it.
  serve::EditorServer server(&session, serve::MakeToken());
  server.Start(request.port);

  const std::string url = server.Url();
  *console.out << url << std::endl;
  *console.err << "booktool serve: editing " << ShownName(request.source.path) << " at " << url
               << (server.ipv6() ? " (and on [::1])" : "") << "; Ctrl-C ends\n"
               << std::flush;
  if (request.open_browser) OpenInBrowser(url);

  // Cleared before the handlers are installed: the other way round, a signal arriving in between
  // would be forgotten.
  interrupts = 0;
  terminated = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnTerminate);
  bool warned = false;
  while (terminated == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (interrupts == 0) continue;
    // With unsaved edits, the first Ctrl-C warns and sets the count back to 0; the next makes it 1
    // again, finds `warned` true and reaches the break, whether or not edits remain.
    if (!warned && session.Dirty()) {
      *console.err << "booktool serve: " << ShownName(request.source.path)
                   << " has edits that are not saved; save them in the page, or press "
                      "Ctrl-C again to end without them\n"
                   << std::flush;
      warned = true;
      interrupts = 0;
      continue;
    }
    break;
  }
  // The default actions come back before Stop, so that another Ctrl-C ends the process even while
  // the server is still stopping.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  server.Stop();
  if (session.Dirty()) {
    *console.err << "booktool serve: ended; the unsaved edits are dropped\n";
  }
  return kExitOk;
}

}  // namespace mybook::booktool
