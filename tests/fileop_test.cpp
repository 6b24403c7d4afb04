// libfileop, the stand-in for the host's file-access library.
#include "platform/fileop.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "book/MyBook.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook {
namespace {

using test::Path16;

TEST(FileOpTest, OpensReadsAndSizesRegularFiles) {
  test::ScratchDir dir;
  const std::vector<unsigned char> bytes(5000, 0x5A);
  test::WriteFileBytes(dir.File("f"), bytes);
  void* file = _FileOp_CreateFileForRead(test::P(Path16(dir.File("f"))));
  ASSERT_NE(file, nullptr);
  MyBookULong high = 7;  // the kernel's DWORD on Windows
  EXPECT_EQ(GetFileSize(file, &high), 5000u);
  EXPECT_EQ(high, 0u);
  std::vector<unsigned char> got(6000);
  EXPECT_EQ(_FileOp_ReadFile(file, got.data(), 6000), 5000);
  EXPECT_EQ(_FileOp_ReadFile(file, got.data(), 10), 0);
  EXPECT_EQ(_FileOp_ReadFile(file, got.data(), -1), -1);
  got.resize(5000);
  EXPECT_EQ(got, bytes);
  _FileOp_CloseFile(file);
  _FileOp_CloseFile(nullptr);
}

TEST(FileOpTest, RefusesWhatIsNotARegularFile) {
  test::ScratchDir dir;
  for (const std::u16string& path :
       {Path16(dir.path()), Path16(dir.File("missing")), std::u16string(),
        std::u16string(u"\xDBFF")}) {
    EXPECT_EQ(_FileOp_CreateFileForRead(test::P(path)), nullptr);
  }
  EXPECT_EQ(_FileOp_CreateFileForRead(nullptr), nullptr);
  EXPECT_EQ(GetFileSize(nullptr, nullptr), kInvalidFileSize);
}

#if defined(_WIN32)
// Devices are refused, by the file access and so by Load.
TEST(FileOpTest, RefusesDevices) {
  for (const std::u16string& path : {std::u16string(u"NUL"), std::u16string(u"\\\\.\\NUL")}) {
    void* file = _FileOp_CreateFileForRead(test::P(path));
    _FileOp_CloseFile(file);
    EXPECT_EQ(file, nullptr);
    CMyBook book;
    EXPECT_EQ(book.Load(test::P(path), 0, nullptr), 0);
  }
}
#else
// A FIFO, a socket and character devices are refused at once, by the file
// access and so by Load; nothing waits for a writer to come.
TEST(FileOpTest, RefusesFifosSocketsAndDevicesWithoutWaiting) {
  test::ScratchDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = dir.File("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);

  for (const std::string& path : {fifo, socket_path, std::string("/dev/null"),
                                  std::string("/dev/zero"), std::string("/dev/tty")}) {
    SCOPED_TRACE(path);
    const std::u16string path16 = Path16(path);
    auto refused = std::async(std::launch::async, [&path16] {
      void* file = _FileOp_CreateFileForRead(path16.c_str());
      _FileOp_CloseFile(file);
      CMyBook book;
      return file == nullptr && book.Load(path16.c_str(), 0, nullptr) == 0;
    });
    int writer = -1;
    if (refused.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waits";
      // A writer lets every open of the FIFO go on, so that the test ends.
      writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    }
    EXPECT_TRUE(refused.get());
    if (writer >= 0) ::close(writer);
  }
  ::close(listener);
}
#endif

}  // namespace
}  // namespace mybook
