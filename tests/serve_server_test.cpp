// The editor's server over real connections on the loopback: each request
// a hostile page, a rebound DNS name or a stale tab would send is refused,
// and leaves the book on disk and in the session as it was; the page's own
// requests edit, save, and play a wave file.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/text_codec.h"
#include "testing/scratch_dir.h"
#include "tests/support/tool_run.h"
#include "tools/booktool/password.h"
#include "tools/booktool/serve/book_session.h"
#include "tools/booktool/serve/editor_server.h"
#include "tools/booktool/serve/request_checks.h"

namespace mybook::booktool::serve {
namespace {

using content::Json;

const std::string kSample = MYBOOK_SAMPLE_JSON;

// The first key sentence of the first lesson, as the page names it.
const Json kFirstKey = {{"Kind", "sentence"}, {"Lesson", 0}, {"Section", 1}, {"Index", 0}};

Json SetChinese(std::uint64_t version, const std::u16string& text) {
  Json units = Json::array();
  for (char16_t u : text) units.push_back(static_cast<unsigned>(u));
  return {{"Version", version},
          {"Ops", Json::array({{{"Op", "text"}, {"Place", kFirstKey}, {"Field", "Chinese"},
                                {"Units", units}}})},
          {"Show", 0}};
}

class EditorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = dir_.File("book.dat");
    const test::ToolRun run = test::Tool({"build", kSample, "-o", book_});
    ASSERT_EQ(run.status, 0) << run.err;
    std::filesystem::create_directory(dir_.File("media"));
    std::ofstream(dir_.File("media/K101.WAV"), std::ios::binary) << "RIFF-wave";
    std::ofstream(dir_.File("secret.wav"), std::ios::binary) << "secret";
    original_ = dir_.Read("book.dat");
    session_ = std::make_unique<BookSession>(book_, false, &password_,
                                             MediaDirectory(dir_.File("media")));
    token_ = MakeToken();
    server_ = std::make_unique<EditorServer>(session_.get(), token_);
    server_->Start(0);
    origin_ = "http://127.0.0.1:" + std::to_string(server_->port());
  }
  void TearDown() override { server_->Stop(); }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(10, 0);
    return client;
  }

  httplib::Headers Page() const {
    return {{"Cookie", std::string(kCookieName) + "=" + token_}, {"Origin", origin_}};
  }

  httplib::Result Post(const std::string& path, const Json& body) {
    return Client().Post(path.c_str(), Page(), body.dump(), "application/json");
  }

  std::uint64_t Version() {
    auto res = Client().Get("/api/book", Page());
    return Json::parse(res->body)["State"]["Version"].get<std::uint64_t>();
  }

  // The answer to raw bytes sent on a fresh connection, as far as the
  // server writes before it closes or `wait` passes.
  std::string Raw(const std::string& request) const;

  test::ScratchDir dir_{"serve"};
  std::string book_;
  std::vector<unsigned char> original_;
  Password password_;
  std::unique_ptr<BookSession> session_;
  std::string token_;
  std::unique_ptr<EditorServer> server_;
  std::string origin_;
};

std::string EditorServerTest::Raw(const std::string& request) const {
  // cpp-httplib's client sends a whole body; this request stops after its
  // headers, as a client sending 100 MB would be answered there.
  httplib::Error error = httplib::Error::Success;
  const socket_t sock = httplib::detail::create_client_socket(
      "127.0.0.1", "", server_->port(), AF_INET, false, nullptr, 5, 0, 5, 0, 5, 0, "", error);
  if (error != httplib::Error::Success) return "no connection";
  httplib::detail::send_socket(sock, request.data(), request.size(), 0);
  std::string answer;
  char buffer[4096];
  while (answer.find("\r\n\r\n") == std::string::npos) {
    const auto n = httplib::detail::read_socket(sock, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  httplib::detail::close_socket(sock);
  return answer;
}

TEST_F(EditorServerTest, TheTokenBecomesACookieAndTheAddressDropsIt) {
  auto res = Client().Get(("/?token=" + token_).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 303);
  EXPECT_EQ(res->get_header_value("Location"), "/");
  const std::string cookie = res->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find(token_), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);

  res = Client().Get("/", Page());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Security-Policy").rfind(
                "default-src 'self'; frame-ancestors 'none'", 0),
            0u);
  EXPECT_NE(res->body.find("<script src=\"/editor.js\""), std::string::npos);
  EXPECT_EQ(res->body.find("<script>"), std::string::npos);  // no inline script
  res = Client().Get("/editor.js", Page());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/javascript", 0), 0u);
}

TEST_F(EditorServerTest, RefusedRequestsChangeNothing) {
  const std::uint64_t version = Version();
  const std::string cookie = std::string(kCookieName) + "=" + token_;
  const std::string edit = SetChinese(version, u"坏").dump();
  const std::string port = std::to_string(server_->port());
  struct Case {
    const char* what;
    std::string method, path;
    httplib::Headers headers;
    std::string type;
    int status;
  } cases[] = {
      {"a rebound DNS name", "GET", "/api/book",
       {{"Host", "evil.example:" + port}, {"Cookie", cookie}}, "", 421},
      {"the right name on another port", "GET", "/api/book",
       {{"Host", "localhost:1"}, {"Cookie", cookie}}, "", 421},
      {"no token", "GET", "/", {}, "", 403},
      {"no token, a call", "GET", "/api/lesson/0", {}, "", 403},
      {"a wrong token", "GET", "/?token=" + std::string(64, '0'), {}, "", 403},
      {"a wrong cookie", "GET", "/api/book",
       {{"Cookie", std::string(kCookieName) + "=" + std::string(64, 'a')}}, "", 403},
      {"a foreign Origin", "POST", "/api/edit",
       {{"Cookie", cookie}, {"Origin", "http://evil.example"}}, "application/json", 403},
      {"no Origin", "POST", "/api/edit", {{"Cookie", cookie}}, "application/json", 403},
      {"a form", "POST", "/api/edit", {{"Cookie", cookie}, {"Origin", origin_}},
       "application/x-www-form-urlencoded", 415},
      {"plain text", "POST", "/api/save", {{"Cookie", cookie}, {"Origin", origin_}},
       "text/plain", 415},
      {"a PUT", "PUT", "/api/edit", {{"Cookie", cookie}, {"Origin", origin_}},
       "application/json", 405},
      {"a stale version", "POST", "/api/edit", {{"Cookie", cookie}, {"Origin", origin_}},
       "application/json", 409},
      {"a media name with ../", "GET", "/api/wave?name=..%2Fsecret.wav", {{"Cookie", cookie}}, "",
       404},
      {"an absolute media name", "GET",
       "/api/wave?name=" + httplib::detail::encode_query_param(dir_.File("secret.wav")),
       {{"Cookie", cookie}}, "", 404},
  };
  for (const Case& c : cases) {
    httplib::Client client = Client();
    const std::string body = c.what == std::string("a stale version")
                                 ? SetChinese(version - 1, u"坏").dump()
                                 : edit;
    httplib::Result res = c.method == "GET" ? client.Get(c.path.c_str(), c.headers)
                          : c.method == "PUT"
                              ? client.Put(c.path.c_str(), c.headers, body, c.type.c_str())
                              : client.Post(c.path.c_str(), c.headers, body, c.type.c_str());
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
    EXPECT_EQ(res->get_header_value("Set-Cookie"), "") << c.what;
  }
  EXPECT_EQ(Version(), version);
  EXPECT_FALSE(session_->Dirty());
  EXPECT_EQ(dir_.Read("book.dat"), original_);
}

TEST_F(EditorServerTest, ABodyPastTheBoundIsRefusedFromItsHeaders) {
  const std::string head = "POST /api/edit HTTP/1.1\r\nHost: 127.0.0.1:" +
                           std::to_string(server_->port()) + "\r\nCookie: " + kCookieName + "=" +
                           token_ + "\r\nOrigin: " + origin_ +
                           "\r\nContent-Type: application/json\r\n";
  // 100 MB announced, not a byte of it sent: the answer comes anyway.
  EXPECT_EQ(Raw(head + "Content-Length: 104857600\r\n\r\n").rfind("HTTP/1.1 413", 0), 0u);
  EXPECT_EQ(Raw(head + "Transfer-Encoding: chunked\r\n\r\n").rfind("HTTP/1.1 411", 0), 0u);
  EXPECT_EQ(Version(), 1u);
  EXPECT_EQ(dir_.Read("book.dat"), original_);
}

TEST_F(EditorServerTest, AnEditIsSavedAndAStaleTabsSaveIsAConflict) {
  const std::uint64_t version = Version();
  auto res = Post("/api/edit", SetChinese(version, u"你好"));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const Json answer = Json::parse(res->body);
  // A text's edit answers with its sentence's row alone, lint's findings
  // with it.
  ASSERT_EQ(answer["Sentences"].size(), 1u) << answer.dump();
  EXPECT_EQ(answer["Sentences"][0]["Path"], "Lessons[0].KeySentences[0]");
  EXPECT_EQ(answer["Sentences"][0]["Sentence"]["Chinese"], "你好");
  EXPECT_FALSE(answer.contains("Lesson"));
  EXPECT_TRUE(answer["State"]["Dirty"].get<bool>());
  const std::uint64_t edited = answer["State"]["Version"].get<std::uint64_t>();
  EXPECT_GT(edited, version);
  EXPECT_EQ(dir_.Read("book.dat"), original_);  // not saved yet

  // The tab that saw the book before the edit saves nothing.
  res = Post("/api/save", {{"Version", version}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 409);
  EXPECT_EQ(Json::parse(res->body)["Error"], "conflict");
  EXPECT_EQ(dir_.Read("book.dat"), original_);

  res = Post("/api/save", {{"Version", edited}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_FALSE(session_->Dirty());
  const test::ToolRun view = test::Tool({"view", "--lesson", "1", book_});
  EXPECT_NE(view.out.find("你好"), std::string::npos) << view.out;
}

TEST_F(EditorServerTest, AFileChangedOnDiskIsNotWrittenOver) {
  auto res = Post("/api/edit", SetChinese(Version(), u"你好"));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const std::uint64_t version = Json::parse(res->body)["State"]["Version"].get<std::uint64_t>();

  // Another program writes the book meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<unsigned char> theirs = original_;
  theirs.push_back(0);
  {
    std::ofstream out(book_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(theirs.data()), static_cast<std::streamsize>(theirs.size()));
  }
  res = Post("/api/save", {{"Version", version}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 409);
  EXPECT_EQ(Json::parse(res->body)["Error"], "changed-on-disk");
  EXPECT_EQ(dir_.Read("book.dat"), theirs);

  // Saved beside it instead, under a name of the server's choosing.
  res = Post("/api/save-copy", {{"Version", version}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(dir_.Read("book.dat"), theirs);
  EXPECT_FALSE(dir_.Read("book.edited.dat").empty());
  const test::ToolRun view = test::Tool({"view", "--lesson", "1", dir_.File("book.edited.dat")});
  EXPECT_NE(view.out.find("你好"), std::string::npos) << view.out;

  // Or read again from disk, the edits dropped: a tab of before is stale.
  res = Post("/api/reload", Json::object());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const Json state = Json::parse(res->body)["State"];
  EXPECT_FALSE(state["Dirty"].get<bool>());
  EXPECT_FALSE(state["ChangedOnDisk"].get<bool>());
  EXPECT_GT(state["Version"].get<std::uint64_t>(), version);
  res = Client().Get("/api/lesson/0", Page());
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body)["Lesson"]["KeySentences"][0]["Chinese"], "早上好。");
  res = Post("/api/save", {{"Version", version}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 409);
  EXPECT_EQ(dir_.Read("book.dat"), theirs);
}

TEST_F(EditorServerTest, TheSearchFindsTextsWithoutRegardToCase) {
  auto res = Client().Get("/api/search?q=MORNING", Page());
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const Json hits = Json::parse(res->body)["Hits"];
  ASSERT_GE(hits.size(), 1u) << res->body;
  EXPECT_EQ(hits[0]["Place"], "Lessons[0].KeySentences[0]");
  EXPECT_EQ(hits[0]["Field"], "English");
  EXPECT_EQ(hits[0]["Text"], "Good morning.");
  res = Client().Get(("/api/search?q=" + httplib::detail::encode_query_param("学校")).c_str(),
                     Page());
  ASSERT_TRUE(res);
  const Json titles = Json::parse(res->body)["Hits"];
  ASSERT_EQ(titles.size(), 1u) << res->body;
  EXPECT_EQ(titles[0]["Field"], "LessonCn");
  EXPECT_EQ(titles[0]["Lesson"], 1);
}

TEST_F(EditorServerTest, ARepeatedLessonIdIsFoundInTheOutline) {
  const Json request = {
      {"Version", Version()},
      {"Ops", Json::array({{{"Op", "number"},
                            {"Place", {{"Kind", "lesson"}, {"Lesson", 1}}},
                            {"Field", "LessonId"},
                            {"Value", 1}}})},
      {"Show", 1}};
  auto res = Post("/api/edit", request);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const Json findings = Json::parse(res->body)["Outline"]["Findings"];
  ASSERT_EQ(findings.size(), 1u) << findings.dump();
  EXPECT_EQ(findings[0]["Code"], "MB113");
  EXPECT_EQ(findings[0]["Place"], "Lessons[1].LessonId");
}

TEST_F(EditorServerTest, AWaveFileIsFoundWithoutRegardToCase) {
  auto res = Client().Get("/api/wave?name=k101.wav", Page());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "RIFF-wave");
  EXPECT_EQ(res->get_header_value("Content-Type"), "audio/wav");
}

TEST_F(EditorServerTest, ARefusedEditOfSeveralLeavesTheBookAsItWas) {
  const std::uint64_t version = Version();
  Json request = SetChinese(version, u"好");
  // The second operation names a sentence past the list: neither applies.
  Json bad = request["Ops"][0];
  bad["Place"]["Index"] = 99;
  request["Ops"].push_back(bad);
  auto res = Post("/api/edit", request);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 422) << res->body;
  EXPECT_EQ(Version(), version);
  res = Client().Get("/api/lesson/0", Page());
  ASSERT_TRUE(res);
  EXPECT_EQ(Json::parse(res->body)["Lesson"]["KeySentences"][0]["Chinese"], "早上好。");

  // A title past its 100 units is refused too.
  Json title = {{"Version", version},
                {"Ops", Json::array({{{"Op", "text"},
                                      {"Place", {{"Kind", "lesson"}, {"Lesson", 0}}},
                                      {"Field", "LessonEn"},
                                      {"Units", Json(std::vector<unsigned>(101, 'a'))}}})}};
  res = Post("/api/edit", title);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 422) << res->body;
  EXPECT_EQ(Version(), version);
}

}  // namespace
}  // namespace mybook::booktool::serve
