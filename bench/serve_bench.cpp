// booktool serve on the large benchmark book, each figure beside the
// operation it cannot do without, in the same run: opening the book in the
// editor and showing its first lesson (the outline and lesson 1 over HTTP)
// against `booktool view --lesson 1`, and one text edit's round trip (the
// request to the answer holding the lesson redrawn with its findings)
// against the edit model's own set call plus the server's empty round
// trip. Ends with the table of ratios and fails when a target is missed.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "bench/ratio_reporter.h"
#include "bench/run_tool.h"
#include "content/text_codec.h"
#include "document/book_edits.h"
#include "document/document.h"
#include "tools/booktool/booktool.h"
#include "tools/booktool/password.h"
#include "tools/booktool/serve/book_session.h"
#include "tools/booktool/serve/editor_server.h"
#include "tools/booktool/serve/request_checks.h"

namespace mybook::bench {
namespace {

using content::Json;

void ViewLesson(benchmark::State& state, const BenchBook* b) {
  for (auto _ : state) {
    if (RunTool({"view", "--lesson", "1", b->path}) != 0) state.SkipWithError("view failed");
  }
}

// A running editor on a book, and a client with the page's cookie.
struct Editor {
  booktool::Password password;
  std::unique_ptr<booktool::serve::BookSession> session;
  std::string token = booktool::serve::MakeToken();
  std::unique_ptr<booktool::serve::EditorServer> server;
  httplib::Headers page;

  explicit Editor(const BenchBook& b) {
    session = std::make_unique<booktool::serve::BookSession>(b.path, false, &password,
                                                             std::nullopt);
    server = std::make_unique<booktool::serve::EditorServer>(session.get(), token);
    server->Start(0);
    page = {{"Cookie", std::string(booktool::serve::kCookieName) + "=" + token},
            {"Origin", "http://127.0.0.1:" + std::to_string(server->port())}};
  }
  ~Editor() { server->Stop(); }
  // Kept alive between requests, as the browser keeps its connection.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server->port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);  // as browsers send

    return client;
  }
};

// From nothing to the page's first lesson: the book opened, the server
// started, the outline and lesson 1 fetched as the page fetches them and
// parsed as the page parses them. The server's end, after, is not timed.
void OpenFirstLesson(benchmark::State& state, const BenchBook* b) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Editor editor(*b);
    {
      httplib::Client client = editor.Client();
      auto outline = client.Get("/api/book", editor.page);
      auto lesson = client.Get("/api/lesson/0", editor.page);
      if (!outline || outline->status != 200 || !lesson || lesson->status != 200) {
        state.SkipWithError("the editor did not answer");
        break;
      }
      benchmark::DoNotOptimize(Json::parse(outline->body).size() +
                               Json::parse(lesson->body).size());
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }  // the connection closed, so that the server's end does not wait for it
  }
}

Json SetChinese(std::uint64_t version, int i) {
  const Json units = Json::array({0x4F60 + (i & 1), 0x597D});
  return {{"Version", version},
          {"Ops", Json::array({{{"Op", "text"},
                                {"Place", {{"Kind", "sentence"}, {"Lesson", 0}, {"Section", 1},
                                           {"Index", 0}}},
                                {"Field", "Chinese"},
                                {"Units", units}}})},
          {"Show", 0}};
}

void EditRoundTrip(benchmark::State& state, const BenchBook* b) {
  Editor editor(*b);
  httplib::Client client = editor.Client();
  std::uint64_t version = 1;
  int i = 0;
  for (auto _ : state) {
    auto res = client.Post("/api/edit", editor.page, SetChinese(version, i++).dump(),
                           "application/json");
    if (!res || res->status != 200) {
      state.SkipWithError("the edit was refused");
      break;
    }
    // Parsed as the page parses it, to redraw the row.
    version = Json::parse(res->body)["State"]["Version"].get<std::uint64_t>();
  }
}

// The session's part of an edit, without HTTP: a figure beside the two.
void SessionEditOnly(benchmark::State& state, const BenchBook* b) {
  booktool::Password password;
  booktool::serve::BookSession session(b->path, false, &password, std::nullopt);
  std::uint64_t version = 1;
  int i = 0;
  for (auto _ : state) {
    Json answer = session.Edit(SetChinese(version, i++));
    version = answer["State"]["Version"].get<std::uint64_t>();
  }
}

// What a round trip cannot avoid: the edit model's own call, and a request
// the server answers with nothing.
void SetAndEmptyRoundTrip(benchmark::State& state, const BenchBook* b) {
  Editor editor(*b);
  httplib::Client client = editor.Client();
  Document doc;
  if (!OpenBookFile(b->path16.c_str(), nullptr, 0, &doc).ok()) {
    state.SkipWithError("the book did not open");
    return;
  }
  BookEditor edits(&doc);
  Place place;
  place.kind = RecordKind::kSentence;
  int i = 0;
  for (auto _ : state) {
    const char16_t text[] = {static_cast<char16_t>(0x4F60 + (i++ & 1)), 0x597D};
    if (!edits.SetText(place, "Chinese", std::u16string_view(text, 2)).ok()) {
      state.SkipWithError("the set call failed");
    }
    auto res = client.Get("/favicon.ico", editor.page);
    if (!res || res->status != 204) state.SkipWithError("no empty answer");
  }
}

}  // namespace
}  // namespace mybook::bench

int main(int argc, char** argv) {
  using namespace mybook::bench;
  KeepFreedMemory();
  benchmark::Initialize(&argc, argv);
  const BenchBook large = MakeBenchBook("large", 2000, ScratchDir());
  std::printf("large book: %.2f MB, %llu sentences\n", large.image.size() / 1e6,
              static_cast<unsigned long long>(large.sentences));
  benchmark::RegisterBenchmark("ViewLesson1/large", ViewLesson, &large)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EditorFirstLesson/large", OpenFirstLesson, &large)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("EditRoundTrip/large", EditRoundTrip, &large)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("SetAndEmptyRoundTrip/large", SetAndEmptyRoundTrip, &large)
      ->Unit(benchmark::kMicrosecond);

  benchmark::RegisterBenchmark("SessionEditOnly/large", SessionEditOnly, &large)
      ->Unit(benchmark::kMicrosecond);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool met = reporter.PrintTargets({
      {"serve: open the large book and show lesson 1, against view --lesson 1",
       "EditorFirstLesson/large", "ViewLesson1/large", 3.0},
      {"serve: one text edit's round trip, against the set call and an empty round trip",
       "EditRoundTrip/large", "SetAndEmptyRoundTrip/large", 2.0},
  });
  benchmark::Shutdown();
  return met ? 0 : 1;
}
