// The output stream: buffered writes, the replacement of a file by a
// temporary one that happens only when every write succeeded, and the saves
// in place where no replacement can be made. The program links the failing
// write seam (tests/support/write_faults.h), which also sees each write.
#include "platform/output_stream.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "tests/support/write_faults.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using Bytes = std::vector<unsigned char>;
using test::Path16;
using test::ReadFileBytes;
using test::WriteFileBytes;

// More than the stream's buffer, so that blocks go out both buffered and
// directly.
Bytes Pattern(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

TEST(OutputStreamTest, WritesInOrderAndTruncates) {
  test::ScratchDir dir;
  const std::string path = dir.File("out.bin");
  WriteFileBytes(path, Bytes(300000, 0xAA));  // longer than what follows
  const Bytes big = Pattern(100000);
  auto out = OutputStream::Open(test::P(Path16(path)));
  ASSERT_TRUE(out);
  out->Write("abc", 3);
  out->Write(big.data(), big.size());
  out->Write("de", 2);
  ASSERT_TRUE(out->Commit());

  Bytes expected = big;
  expected.insert(expected.begin(), {'a', 'b', 'c'});
  expected.push_back('d');
  expected.push_back('e');
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// Whatever the sizes written, every write to the file but the last ends on
// a page of the file, and the bytes arrive in order: runs of small records
// across several buffers, runs longer than the buffer from any offset, a
// buffer filled exactly.
TEST(OutputStreamTest, WritesEndOnPagesOfTheFile) {
  constexpr std::size_t kBuffer = OutputStream::kBufferSize;
  const struct {
    const char* what;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {"records, then a long run, then records",
       [] {
         std::vector<std::size_t> p(9000, 66);
         p.push_back(581358);
         p.insert(p.end(), 10, 66);
         return p;
       }()},
      {"long runs, from a page and not", {4 * kBuffer + 4096, 3, 2 * kBuffer + 1, 5}},
      {"the buffer filled exactly, twice", {kBuffer, kBuffer}},
      {"a page less one, then a long run", {4095, kBuffer}},
  };
  for (const auto& c : cases) {
    test::ScratchDir dir;
    const std::string path = dir.File("blocks.bin");
    std::size_t total = 0;
    for (std::size_t n : c.pieces) total += n;
    const Bytes bytes = Pattern(total);
    test::ResetWriteFaults();
    test::ArmedWriteFaults().log_writes = true;
    auto out = OutputStream::Open(test::P(Path16(path)));
    ASSERT_TRUE(out) << c.what;
    std::size_t at = 0;
    for (std::size_t n : c.pieces) {
      out->Write(bytes.data() + at, n);
      at += n;
    }
    ASSERT_TRUE(out->Commit()) << c.what;
    const std::vector<std::size_t> writes = test::ArmedWriteFaults().writes;

    EXPECT_EQ(ReadFileBytes(path), bytes) << c.what;
    ASSERT_FALSE(writes.empty()) << c.what;
    std::size_t end = 0;
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
      end += writes[i];
      EXPECT_EQ(end % OutputStream::kPageBytes, 0u) << c.what << ", write " << i;
    }
  }
}

TEST(OutputStreamTest, TemporaryReplacesTheTargetOnlyOnCommit) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  const Bytes old_bytes = Pattern(5000);
  WriteFileBytes(path, old_bytes);
  {
    auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
    ASSERT_TRUE(out);
    out->Write("new", 3);
    EXPECT_EQ(ReadFileBytes(path), old_bytes);
    EXPECT_EQ(dir.Entries().size(), 2u);  // the temporary, beside the target
    ASSERT_TRUE(out->Commit());
  }
  EXPECT_EQ(ReadFileBytes(path), Bytes({'n', 'e', 'w'}));
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));

  // A stream dropped without Commit leaves the target and no temporary.
  OutputStream::OpenTemporaryFor(test::P(Path16(path)))->Write("lost", 4);
  EXPECT_EQ(ReadFileBytes(path), Bytes({'n', 'e', 'w'}));
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));
}

// Whichever write fails, or the close: the target stays as it was and the
// temporary goes. A failure in a write that the buffer holds back until
// Commit shows only there.
TEST(OutputStreamTest, FailedWriteKeepsTheTargetAndRemovesTheTemporary) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  const Bytes old_bytes = Pattern(3000);
  WriteFileBytes(path, old_bytes);
  const Bytes big = Pattern(2 * OutputStream::kBufferSize);  // written past the buffer
  const struct {
    const char* what;
    std::function<void(test::WriteFaults&)> arm;
    std::size_t bytes;  // of `big`, then one byte more
    bool ok_before_commit;
  } cases[] = {
      {"disk full past the buffer", [](auto& f) { f.file_size_limit = 4096; }, big.size(), false},
      {"disk full at Commit", [](auto& f) { f.file_size_limit = 10; }, 100, true},
      {"first write fails", [](auto& f) { f.fail_nth_write = 1; }, big.size(), false},
      {"last write fails", [](auto& f) { f.fail_nth_write = 2; }, big.size(), true},
      {"close fails", [](auto& f) { f.fail_close = true; }, big.size(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ResetWriteFaults();
    c.arm(test::ArmedWriteFaults());
    {
      auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
      ASSERT_TRUE(out);
      out->Write(big.data(), c.bytes);
      out->Write("x", 1);
      EXPECT_EQ(out->ok(), c.ok_before_commit);
      EXPECT_FALSE(out->Commit());
      EXPECT_FALSE(out->ok());
    }
    test::ResetWriteFaults();
    EXPECT_EQ(ReadFileBytes(path), old_bytes);
    EXPECT_EQ(dir.Entries(), std::set<std::string>({"book.dat"}));
  }
}

TEST(OutputStreamTest, TemporaryIsRefusedWhereNoFileCouldBeWritten) {
  test::ScratchDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  const std::string cases[] = {
      "",
      dir.path(),
      dir.File("sub"),
      dir.File("sub/"),
      dir.File("missing/book.dat"),
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(OutputStream::OpenTemporaryFor(test::P(Path16(path)))) << path;
  }
  EXPECT_FALSE(OutputStream::OpenTemporaryFor(nullptr));
  EXPECT_FALSE(OutputStream::Open(nullptr));
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"sub"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub")));
}

#if !defined(_WIN32)
// Runs `op` in a child process as the user and group `id`; true when it
// returned true there.
bool AsUser(uid_t id, const std::function<bool()>& op) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(id) == 0 &&
                    ::setuid(id) == 0 && op();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Throwaway users for the tests that root runs as someone else.
constexpr uid_t kSaver = 61001;
constexpr uid_t kOtherUser = 61002;

#endif

// Root may write any file, so root tries as a throwaway user who owns it.
// On Windows the file has the read-only attribute, which binds everyone.
TEST(OutputStreamTest, ReadOnlyTargetIsNotReplaced) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  WriteFileBytes(path, {1, 2, 3});
#if defined(_WIN32)
  namespace fs = std::filesystem;
  fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::group_read |
                                        fs::perms::others_read);
  EXPECT_FALSE(OutputStream::OpenTemporaryFor(test::P(Path16(path))));
#else
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  auto refused = [&path] { return !OutputStream::OpenTemporaryFor(test::P(Path16(path))); };
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(path.c_str(), kSaver, kSaver), 0);
    EXPECT_TRUE(AsUser(kSaver, refused));
  } else {
    EXPECT_TRUE(refused());
  }
#endif
  EXPECT_EQ(ReadFileBytes(path), Bytes({1, 2, 3}));
}

// Replacing keeps what writing into the old file would have kept: its
// permissions, and a link that leads to it.
TEST(OutputStreamTest, ReplacementKeepsPermissionsAndLinks) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows files have no permission bits, and symbolic links need a privilege";
#else
  test::ScratchDir dir;
  const std::string real = dir.File("real.dat");
  const std::string link = dir.File("link.dat");
  WriteFileBytes(real, Pattern(100));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink("real.dat", link);

  auto out = OutputStream::OpenTemporaryFor(test::P(Path16(link)));
  ASSERT_TRUE(out);
  out->Write("via link", 8);
  ASSERT_TRUE(out->Commit());

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), Bytes({'v', 'i', 'a', ' ', 'l', 'i', 'n', 'k'}));
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::set<std::string>({"link.dat", "real.dat"}));
#endif
}

// The temporary's name does not grow with the target's, so a target whose
// name is as long as a name may be can still be replaced.
TEST(OutputStreamTest, LongestFileNameCanBeReplaced) {
  test::ScratchDir dir;
  const std::string path = dir.File(std::string(255, 'n'));
  WriteFileBytes(path, {9});
  auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
  ASSERT_TRUE(out);
  out->Write("ok", 2);
  ASSERT_TRUE(out->Commit());
  EXPECT_EQ(ReadFileBytes(path), Bytes({'o', 'k'}));
}

// Permission bits, owners, inodes and hard links: what POSIX saves keep.
#if defined(_WIN32)
TEST(OutputStreamTest, PosixOwnersModesAndInodes) {
  GTEST_SKIP() << "Windows files have no POSIX modes, owners or inodes; "
                  "the temporary is replaced or refused as a whole";
}
#else
std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The mode of the one file in `dir` that is not `name`: the temporary.
mode_t TemporaryMode(const test::ScratchDir& dir, const std::string& name) {
  for (const std::string& entry : dir.Entries()) {
    if (entry != name) return Stat(dir.File(entry)).st_mode & 07777;
  }
  ADD_FAILURE() << "no temporary";
  return 0;
}

// No umask for one scope, so that a file's mode is the one it was created
// with.
class NoUmask {
 public:
  NoUmask() : old_(::umask(0)) {}
  ~NoUmask() { ::umask(old_); }
  NoUmask(const NoUmask&) = delete;
  NoUmask& operator=(const NoUmask&) = delete;

 private:
  mode_t old_;
};

// Over an existing file the temporary is created readable by its owner
// alone, stays so while it is written, and takes the target's mode only when
// complete; a new file is created as any other, the umask deciding.
TEST(OutputStreamTest, TemporaryIsPrivateUntilComplete) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  const NoUmask no_umask;
  for (mode_t mode : {0600u, 0640u, 0644u, 0604u, 02755u}) {
    SCOPED_TRACE(mode);
    WriteFileBytes(path, {1});
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
    ASSERT_TRUE(out);
    EXPECT_EQ(TemporaryMode(dir, "book.dat"), 0600u);
    const Bytes big = Pattern(OutputStream::kBufferSize + 10);
    out->Write(big.data(), big.size());
    EXPECT_EQ(TemporaryMode(dir, "book.dat"), 0600u);
    ASSERT_TRUE(out->Commit());
    EXPECT_EQ(Stat(path).st_mode & 07777, mode);
    EXPECT_EQ(ReadFileBytes(path), big);
  }
  ::unlink(path.c_str());
  auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
  ASSERT_TRUE(out);
  EXPECT_EQ(TemporaryMode(dir, "book.dat"), 0666u);
}

// What a save keeps: the file's content, owner and names. A save that
// replaces the file gives it a new inode; one in place keeps it.
struct Kept {
  ino_t inode;
  uid_t owner;
};

Kept Expected(const std::string& path, bool in_place) {
  const struct stat st = Stat(path);
  return {in_place ? st.st_ino : 0, st.st_uid};
}

void ExpectSaved(const std::string& path, const Kept& before, const Bytes& content) {
  const struct stat st = Stat(path);
  EXPECT_EQ(ReadFileBytes(path), content);
  EXPECT_EQ(st.st_uid, before.owner);
  if (before.inode != 0) {
    EXPECT_EQ(st.st_ino, before.inode) << "not written in place";
  }
}

bool SaveBytes(const std::string& path, const Bytes& content) {
  auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
  if (!out) return false;
  out->Write(content.data(), content.size());
  return out->Commit();
}

// The temporary's name is 28 bytes longer than the directory's part of the
// target path; a target path this long leaves it no room.
std::string PathPastTheLimitFor(const test::ScratchDir& dir) {
  std::string path = dir.path();
  while (path.size() + 201 + 4 < 4082) {
    path += "/" + std::string(200, 'd');
    std::filesystem::create_directory(path);
  }
  path += "/" + std::string(4082 - 3 - path.size(), 'e');
  std::filesystem::create_directory(path);
  path += "/b";
  EXPECT_EQ(path.size(), 4082u);
  return path;
}

// Where no temporary can replace the file, or replacing it would lose what
// writing into it keeps, the save writes the file in place, in one pass.
TEST(OutputStreamTest, SavesInPlaceWhereNoReplacementWouldDo) {
  test::ScratchDir dir;
  const Bytes content = Pattern(OutputStream::kBufferSize + 100);

  // Other names of the file see the new content.
  const std::string linked = dir.File("linked.dat");
  const std::string other = dir.File("other-name.dat");
  WriteFileBytes(linked, {1, 2});
  std::filesystem::create_hard_link(linked, other);
  Kept before = Expected(linked, true);
  ASSERT_TRUE(SaveBytes(linked, content));
  ExpectSaved(linked, before, content);
  EXPECT_EQ(ReadFileBytes(other), content);

  // A path that fits where the temporary's does not, for a file there and
  // for a new one.
  const std::string deep = PathPastTheLimitFor(dir);
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing file" : "new file");
    if (exists) WriteFileBytes(deep, {3});
    ASSERT_TRUE(SaveBytes(deep, content));
    EXPECT_EQ(ReadFileBytes(deep), content);
    EXPECT_EQ(Names(deep.substr(0, deep.size() - 2)), std::set<std::string>({"b"}));
    ::unlink(deep.c_str());
  }

  // Everywhere else the file is replaced.
  const std::string plain = dir.File("plain.dat");
  WriteFileBytes(plain, {4});
  before = Expected(plain, false);
  const ino_t old_inode = Stat(plain).st_ino;
  ASSERT_TRUE(SaveBytes(plain, content));
  ExpectSaved(plain, before, content);
  EXPECT_NE(Stat(plain).st_ino, old_inode);
  EXPECT_EQ(dir.Entries().count("plain.dat"), 1u);
}

// The cases of another user: a directory that its user may not write
// holding a file that it may, and another user's file that may be written,
// in a sticky directory or a plain one. The save keeps the file's owner.
TEST(OutputStreamTest, SavesInPlaceOverFilesThatCannotBeReplaced) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to act as two throwaway users";
  }
  const uid_t saver = kSaver;
  const uid_t owner = kOtherUser;
  test::ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const Bytes content = Pattern(3000);
  struct Case {
    const char* name;
    mode_t directory_mode;
    uid_t directory_owner;
    uid_t file_owner;
  };
  const Case cases[] = {
      {"unwritable directory", 0555, saver, saver},
      {"sticky directory, another user's file", 01777, 0, owner},
      {"writable directory, another user's file", 0777, 0, owner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sub = dir.File(c.name);
    const std::string path = sub + "/book.dat";
    std::filesystem::create_directory(sub);
    WriteFileBytes(path, {5, 6, 7});
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path.c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::chown(sub.c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(::chmod(sub.c_str(), c.directory_mode), 0);
    const Kept before = Expected(path, true);
    EXPECT_TRUE(AsUser(saver, [&] { return SaveBytes(path, content); }));
    ExpectSaved(path, before, content);
    EXPECT_EQ(Stat(path).st_gid, c.file_owner);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0666u);
    EXPECT_EQ(Names(sub), std::set<std::string>({"book.dat"}));
  }
}

#if defined(__linux__)
// An access or default ACL as Linux keeps it in its attribute: a version,
// then a tag, permissions and id for each entry, little-endian.
enum AclTag : std::uint16_t {
  kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20
};
struct AclEntry {
  AclTag tag;
  std::uint16_t permissions;
  std::uint32_t id;  // a named user's; 0xFFFFFFFF for the others
};

std::string AclValue(std::initializer_list<AclEntry> entries) {
  std::string value;
  auto put = [&value](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(2, 4);
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.permissions, 2);
    put(e.id, 4);
  }
  return value;
}

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kUserAttribute[] = "user.mybook.test";
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// The attribute's value, or "(none)".
std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

// A replacement keeps the file's ACL (u:12346:r, the group nothing, the
// mask r: mode 0640+) and its user attribute, masks the ACL while the
// temporary is written, and takes no ACL from the directory that the file
// did not have. Where the attributes cannot be read, the file is written in
// place and keeps them.
TEST(OutputStreamTest, ReplacementKeepsTheAclAndExtendedAttributes) {
  test::ScratchDir dir;
  const std::string path = dir.File("book.dat");
  WriteFileBytes(path, {1});
  const std::string acl = AclValue({{kUserObj, 6, kNoId}, {kUser, 4, 12346},
                                    {kGroupObj, 0, kNoId}, {kMask, 4, kNoId},
                                    {kOther, 0, kNoId}});
  if (::setxattr(path.c_str(), kAccessAcl, acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system takes no ACL: " << std::strerror(errno);
  }
  if (::setxattr(path.c_str(), kUserAttribute, "kept", 4, 0) != 0) {
    GTEST_SKIP() << "the file system takes no user attribute: " << std::strerror(errno);
  }
  ASSERT_EQ(Stat(path).st_mode & 07777, 0640u);
  const ino_t old_inode = Stat(path).st_ino;
  const Bytes content = Pattern(OutputStream::kBufferSize + 10);
  {
    auto out = OutputStream::OpenTemporaryFor(test::P(Path16(path)));
    ASSERT_TRUE(out);
    out->Write(content.data(), content.size());
    for (const std::string& name : dir.Entries()) {
      if (name == "book.dat") continue;
      EXPECT_EQ(Stat(dir.File(name)).st_mode & 07777, 0600u) << "the ACL is not masked";
    }
    ASSERT_TRUE(out->Commit());
  }
  EXPECT_NE(Stat(path).st_ino, old_inode) << "not replaced";
  EXPECT_EQ(ReadFileBytes(path), content);
  EXPECT_EQ(Attribute(path, kAccessAcl), acl);
  EXPECT_EQ(Attribute(path, kUserAttribute), "kept");
  EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);

  // A directory's default ACL goes to a new file, not to a replacement of
  // a file without one.
  const std::string sub = dir.File("sub");
  std::filesystem::create_directory(sub);
  const std::string plain = sub + "/plain.dat";
  WriteFileBytes(plain, {2});
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  const std::string default_acl = AclValue({{kUserObj, 7, kNoId}, {kUser, 6, 12346},
                                            {kGroupObj, 5, kNoId}, {kMask, 7, kNoId},
                                            {kOther, 5, kNoId}});
  ASSERT_EQ(::setxattr(sub.c_str(), "system.posix_acl_default", default_acl.data(),
                       default_acl.size(), 0), 0) << std::strerror(errno);
  ASSERT_TRUE(SaveBytes(plain, content));
  EXPECT_EQ(Attribute(plain, kAccessAcl), "(none)");
  EXPECT_EQ(Stat(plain).st_mode & 07777, 0644u);

  if (::geteuid() != 0) return;  // the rest acts as a throwaway user
  // A user attribute of a file that its owner may write but not read cannot
  // be read, so it could not be given to a replacement.
  const std::string own = dir.File("own");
  std::filesystem::create_directory(own);
  const std::string hidden = own + "/book.dat";
  WriteFileBytes(hidden, {3});
  ASSERT_EQ(::setxattr(hidden.c_str(), kUserAttribute, "kept", 4, 0), 0);
  ASSERT_EQ(::chown(own.c_str(), kSaver, kSaver), 0);
  ASSERT_EQ(::chown(hidden.c_str(), kSaver, kSaver), 0);
  ASSERT_EQ(::chmod(hidden.c_str(), 0200), 0);
  const Kept before = Expected(hidden, true);
  EXPECT_TRUE(AsUser(kSaver, [&] { return SaveBytes(hidden, content); }));
  ExpectSaved(hidden, before, content);
  EXPECT_EQ(Attribute(hidden, kUserAttribute), "kept");
  EXPECT_EQ(Names(own), std::set<std::string>({"book.dat"}));
}
#endif

#endif

}  // namespace
}  // namespace mybook
