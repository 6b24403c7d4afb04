// The editor server's checks of a request, each against the values a
// hostile page or a rebound DNS name would send, and the media look-up
// against names that try to leave the media directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tools/booktool/serve/media_files.h"
#include "tools/booktool/serve/request_checks.h"

namespace mybook::booktool::serve {
namespace {

namespace fs = std::filesystem;

TEST(ServeChecks, HostNamesTheLoopbackAndThePort) {
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8080", true},   {"localhost:8080", true},   {"LocalHost:8080", true},
      {"[::1]:8080", true},       {"127.0.0.1:8081", false},  {"127.0.0.1", false},
      {"localhost", false},       {"evil.example:8080", false},
      {"localhost.evil.example:8080", false},                 {"127.0.0.2:8080", false},
      {"0.0.0.0:8080", false},    {"[::1]:08080", false},     {"::1:8080", false},
      {"127.0.0.1:8080 ", false}, {"", false},                {":8080", false},
      {"127.0.0.1:+8080", false}, {"127.0.0.1.nip.io:8080", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HostAllowed(c.host, 8080), c.allowed) << c.host;
}

TEST(ServeChecks, OriginIsTheServersOwn) {
  struct Case {
    const char* origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8080", true},  {"http://localhost:8080", true},
      {"http://[::1]:8080", true},      {"https://127.0.0.1:8080", false},
      {"http://127.0.0.1:9999", false}, {"http://evil.example", false},
      {"null", false},                  {"", false},
      {"http://127.0.0.1:8080/", false}, {"file://", false},
      {"http://localhost:8080@evil.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OriginAllowed(c.origin, 8080), c.allowed) << c.origin;
}

TEST(ServeChecks, OnlyJsonIsAChange) {
  for (const char* type : {"application/json", "application/json; charset=utf-8",
                           "Application/JSON", " application/json ;charset=UTF-8"}) {
    EXPECT_TRUE(IsJsonContentType(type)) << type;
  }
  // The types an HTML form or a simple cross-site request can send.
  for (const char* type : {"application/x-www-form-urlencoded", "multipart/form-data; boundary=x",
                           "text/plain", "text/plain; application/json", "", "application/jsonx",
                           "application/json-seq"}) {
    EXPECT_FALSE(IsJsonContentType(type)) << type;
  }
}

TEST(ServeChecks, TheSessionCookieCarriesTheToken) {
  const std::string token = MakeToken();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(MakeToken(), token);

  const std::string set = SessionCookieHeader(token);
  for (const char* attribute : {"HttpOnly", "SameSite=Strict", "Path=/"}) {
    EXPECT_NE(set.find(attribute), std::string::npos) << attribute;
  }
  const std::string name = kCookieName;
  EXPECT_EQ(SessionCookie(name + "=" + token), token);
  EXPECT_EQ(SessionCookie("a=1; " + name + "=" + token + "; b=2"), token);
  EXPECT_EQ(SessionCookie("x" + name + "=" + token), std::nullopt);
  EXPECT_EQ(SessionCookie(""), std::nullopt);

  EXPECT_TRUE(TokenMatches(token, token));
  EXPECT_FALSE(TokenMatches(token.substr(1), token));
  EXPECT_FALSE(TokenMatches(token + "0", token));
  std::string flipped = token;
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  EXPECT_FALSE(TokenMatches(flipped, token));
  EXPECT_FALSE(TokenMatches("", ""));  // no token is no session
}

TEST(ServeChecks, BodiesDeclareALengthWithinTheBound) {
  struct Case {
    const char* length;  // null: no header
    const char* transfer;
    BodyVerdict verdict;
  } cases[] = {
      {nullptr, nullptr, BodyVerdict::kNone},
      {"0", nullptr, BodyVerdict::kNone},
      {"120", nullptr, BodyVerdict::kAllowed},
      {"104857600", nullptr, BodyVerdict::kTooLarge},  // 100 MB
      {"99999999999999999999", nullptr, BodyVerdict::kBadLength},
      {"-1", nullptr, BodyVerdict::kBadLength},
      {"12, 12", nullptr, BodyVerdict::kBadLength},
      {nullptr, "chunked", BodyVerdict::kLengthRequired},
      {"10", "chunked", BodyVerdict::kLengthRequired},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckBody(c.length ? c.length : "", c.length != nullptr,
                        c.transfer ? c.transfer : "", c.transfer != nullptr),
              c.verdict)
        << (c.length ? c.length : "-") << " " << (c.transfer ? c.transfer : "-");
  }
  EXPECT_EQ(CheckBody(std::to_string(kMaxBodyBytes), true, "", false), BodyVerdict::kAllowed);
  EXPECT_EQ(CheckBody(std::to_string(kMaxBodyBytes + 1), true, "", false),
            BodyVerdict::kTooLarge);
}

class MediaLookUp : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("mybook_media_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "media" / "sub");
    Write(base_ / "media" / "Hello.WAV");
    Write(base_ / "media" / "sub" / "inner.wav");
    Write(base_ / "secret.wav");
  }
  void TearDown() override { fs::remove_all(base_); }
  static void Write(const fs::path& path) { std::ofstream(path) << "RIFF"; }

  fs::path base_;
};

TEST_F(MediaLookUp, FindsANameOfTheDirectoryWithoutRegardToCase) {
  const MediaDirectory media(base_ / "media");
  for (const char16_t* name : {u"Hello.WAV", u"hello.wav", u"HELLO.wav"}) {
    const auto found = media.Find(name);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->filename(), "Hello.WAV");
  }
}

TEST_F(MediaLookUp, NoNameLeavesTheDirectory) {
  const MediaDirectory media(base_ / "media");
  const std::u16string absolute = (base_ / "secret.wav").u16string();
  for (const std::u16string& name :
       {std::u16string(u"../secret.wav"), std::u16string(u"..\\secret.wav"), absolute,
        std::u16string(u"/etc/passwd"), std::u16string(u"C:\\Windows\\win.ini"),
        std::u16string(u"C:secret.wav"), std::u16string(u"sub/inner.wav"),
        std::u16string(u".."), std::u16string(u"."), std::u16string(u""),
        std::u16string(u"missing.wav"), std::u16string(u"sub"),
        std::u16string(u"hello.wav\0x", 11)}) {
    EXPECT_FALSE(media.Find(name).has_value()) << fs::path(name).u8string();
  }
}

#ifndef _WIN32  // links need privileges there
TEST_F(MediaLookUp, ALinkOutOfTheDirectoryIsNotFollowed) {
  fs::create_symlink(base_ / "secret.wav", base_ / "media" / "out.wav");
  fs::create_symlink(base_ / "media" / "Hello.WAV", base_ / "media" / "in.wav");
  const MediaDirectory media(base_ / "media");
  EXPECT_FALSE(media.Find(u"out.wav").has_value());
  ASSERT_TRUE(media.Find(u"in.wav").has_value());
  // A media directory reached through a link is the directory it names.
  fs::create_directory_symlink(base_ / "media", base_ / "linked");
  EXPECT_TRUE(MediaDirectory(base_ / "linked").Find(u"hello.wav").has_value());
}
#endif

}  // namespace
}  // namespace mybook::booktool::serve
