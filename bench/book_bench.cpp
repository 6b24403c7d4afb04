// Each operation of the library beside the limit that bounds it: the system
// calls and memory traffic that the operation cannot avoid, measured in the
// same run, in interleaved rounds, with the allocator's defaults. The program
// ends with a table of ratios against the targets and exits non-zero when one
// is missed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "bench/ratio_reporter.h"
#include "book/MyBook.h"
#include "crypto/book_cipher.h"
#include "platform/large_buffer.h"
#include "testing/encrypt_image.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook::bench {
namespace {

using Bytes = std::vector<unsigned char>;

using test::P;
std::u16string U16(const std::string& s) { return test::Path16(s); }

const unsigned char kPassword[] = "benchmark password";

// Where the disk cases write: a scratch directory on the file system of the
// system's temporary directory, and one on tmpfs.
struct Place {
  std::string label;  // "disk" or "tmpfs"
  std::string dir;
};

// Fresh, page-aligned pages straight from the kernel, released on
// destruction.
class FreshPages {
 public:
  explicit FreshPages(std::size_t n)
      : n_(std::max<std::size_t>(n, 1)),
        p_(::mmap(nullptr, n_, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (p_ == MAP_FAILED) throw std::bad_alloc();
    // The advice the library gives its own buffers, so that a limit never
    // pays for page faults that the library avoids.
    AdviseLargeBuffer(p_, n_);
  }
  ~FreshPages() { ::munmap(p_, n_); }
  FreshPages(const FreshPages&) = delete;
  FreshPages& operator=(const FreshPages&) = delete;
  unsigned char* data() const { return static_cast<unsigned char*>(p_); }

 private:
  std::size_t n_;
  void* p_;
};

// Page-aligned pages, touched once, so that using them faults nothing.
class TouchedPages : public FreshPages {
 public:
  explicit TouchedPages(std::size_t n) : FreshPages(n) { std::memset(data(), 1, n); }
};

// What a plain Load cannot avoid: open, one read of the whole file, close.
void ReadWhole(const std::string& path, unsigned char* into, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  for (std::size_t done = 0; done < n;) {
    const ssize_t got = ::read(fd, into + done, n - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

void WriteAll(int fd, const Bytes& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
}

// Outside the timing: the writeback of earlier cases lands before this one,
// and the file to write is new.
void QuietDisk(benchmark::State& state, const std::string& unlink_path) {
  state.PauseTiming();
  if (!unlink_path.empty()) ::unlink(unlink_path.c_str());
  ::sync();
  state.ResumeTiming();
}

void SetBytes(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// ---- Load ----

void Load(benchmark::State& state, const BenchBook* b) {
  CMyBook book;
  for (auto _ : state) {
    if (!book.Load(P(b->path16), 0, nullptr)) state.SkipWithError("load failed");
    state.PauseTiming();
    book.Unload();
    state.ResumeTiming();
  }
  SetBytes(state, b->image.size());
}

void ReadLimit(benchmark::State& state, const BenchBook* b) {
  const TouchedPages buffer(b->image.size());
  for (auto _ : state) {
    ReadWhole(b->path, buffer.data(), b->image.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, b->image.size());
}

void LoadNew(benchmark::State& state, const BenchBook* b) {
  for (auto _ : state) {
    auto* book = new CMyBook;
    if (!book->Load(P(b->path16), 0, nullptr)) state.SkipWithError("load failed");
    state.PauseTiming();
    delete book;
    state.ResumeTiming();
  }
  SetBytes(state, b->image.size());
}

void ReadFreshLimit(benchmark::State& state, const BenchBook* b) {
  std::optional<FreshPages> buffer;
  for (auto _ : state) {
    buffer.emplace(b->image.size());
    ReadWhole(b->path, buffer->data(), b->image.size());
    benchmark::ClobberMemory();
    state.PauseTiming();
    buffer.reset();
    state.ResumeTiming();
  }
  SetBytes(state, b->image.size());
}

// Loads of the 1 MB book from kCopies files into kCopies objects in turn,
// so that neither its bytes nor its buffers are in the processor's caches,
// as they cannot be for the large books: the cost per byte of the books then
// compares the work, not the cache.
constexpr int kCopies = 64;

std::vector<std::u16string> CopiesOf(const BenchBook& b) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < kCopies; ++i) {
    const std::string path = b.path + "." + std::to_string(i);
    test::WriteFileBytes(path, b.image);
    paths.push_back(U16(path));
  }
  return paths;
}

void LoadInTurn(benchmark::State& state, const BenchBook* b) {
  const std::vector<std::u16string> paths = CopiesOf(*b);
  std::vector<CMyBook> books(kCopies);
  int next = 0;
  for (auto _ : state) {
    if (!books[next].Load(P(paths[next]), 0, nullptr)) state.SkipWithError("load failed");
    state.PauseTiming();
    books[next].Unload();
    next = (next + 1) % kCopies;
    state.ResumeTiming();
  }
  SetBytes(state, b->image.size());
}

// ---- copy construction ----

void Copy(benchmark::State& state, const BenchBook* b) {
  CMyBook book;
  book.Load(P(b->path16), 0, nullptr);
  for (auto _ : state) {
    auto* copy = new CMyBook(book);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    delete copy;
    state.ResumeTiming();
  }
  SetBytes(state, b->image.size());
}

void CopyFreshLimit(benchmark::State& state, const BenchBook* b) {
  std::optional<FreshPages> copy;
  for (auto _ : state) {
    copy.emplace(b->image.size());
    std::memcpy(copy->data(), b->image.data(), b->image.size());
    benchmark::ClobberMemory();
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
  SetBytes(state, b->image.size());
}

// ---- encrypted Load ----

struct EncryptedBook {
  Bytes cipher;
  std::string path;
  std::u16string path16;
};

EncryptedBook Encrypt(const BenchBook& b) {
  EncryptedBook e{EncryptImage(b.image, kPassword), b.path + ".enc", {}};
  test::WriteFileBytes(e.path, e.cipher);
  e.path16 = U16(e.path);
  return e;
}

void LoadEncrypted(benchmark::State& state, const EncryptedBook* e) {
  CMyBook book;
  for (auto _ : state) {
    if (!book.Load(P(e->path16), 1, kPassword)) state.SkipWithError("load failed");
    state.PauseTiming();
    book.Unload();
    state.ResumeTiming();
  }
  SetBytes(state, e->cipher.size());
}

// The cipher alone, in one call over the whole ciphertext, into a buffer
// that is already there.
void DecryptLimit(benchmark::State& state, const EncryptedBook* e) {
  Bytes plain(e->cipher.size() + 8);
  for (auto _ : state) {
    CipherContext ctx = NewCipherContext();
    StartBookCipher(ctx.get(), kPassword, 0);
    int n = 0, last = 0;
    EVP_DecryptUpdate(ctx.get(), plain.data(), &n, e->cipher.data(),
                      static_cast<int>(e->cipher.size()));
    EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &last);
    benchmark::DoNotOptimize(plain.data());
  }
  SetBytes(state, e->cipher.size());
}

// ---- the report ----

// Formatting alone: the report goes to /dev/null.
void Format(benchmark::State& state, const BenchBook* b) {
  CMyBook book;
  book.Load(P(b->path16), 0, nullptr);
  const std::u16string null_device = u"/dev/null";
  for (auto _ : state) book.Dump(P(null_device));
  SetBytes(state, b->image.size());
}

void FormatLimit(benchmark::State& state, const Bytes* report) {
  const TouchedPages into(report->size());
  for (auto _ : state) {
    std::memcpy(into.data(), report->data(), report->size());
    benchmark::ClobberMemory();
  }
  SetBytes(state, report->size());
}

void Dump(benchmark::State& state, const BenchBook* b, const Place* place) {
  CMyBook book;
  book.Load(P(b->path16), 0, nullptr);
  const std::string out = place->dir + "/" + b->name + ".txt";
  const std::u16string out16 = U16(out);
  for (auto _ : state) {
    QuietDisk(state, out);
    book.Dump(P(out16));
  }
  SetBytes(state, b->image.size());
}

void DumpInTurn(benchmark::State& state, const BenchBook* b, const Place* place) {
  const std::vector<std::u16string> paths = CopiesOf(*b);
  std::vector<CMyBook> books(kCopies);
  for (int i = 0; i < kCopies; ++i) books[i].Load(P(paths[i]), 0, nullptr);
  const std::string out = place->dir + "/" + b->name + ".turn.txt";
  const std::u16string out16 = U16(out);
  int next = 0;
  for (auto _ : state) {
    QuietDisk(state, out);
    books[next].Dump(P(out16));
    next = (next + 1) % kCopies;
  }
  SetBytes(state, b->image.size());
}

// write() of the report's bytes to a new file.
void WriteLimit(benchmark::State& state, const Bytes* bytes, const Place* place) {
  const std::string path = place->dir + "/limit." + std::to_string(bytes->size());
  for (auto _ : state) {
    QuietDisk(state, path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    WriteAll(fd, *bytes);
    ::close(fd);
  }
  SetBytes(state, bytes->size());
}

// ---- BinToFile ----

void SaveBook(benchmark::State& state, const BenchBook* b, const Place* place,
              bool grow) {
  CMyBook book;
  book.Load(P(b->path16), 0, nullptr);
  if (grow) {  // one more sentence: the pool moves behind the longer region
    tagLessonInfo& first = book.GetBookForFriend()->Lessons.front();
    first.KeySentences.push_back(first.KeySentences.front());
  }
  const std::string out = place->dir + "/" + b->name + (grow ? ".grown" : ".saved");
  test::WriteFileBytes(out, b->image);
  const std::u16string out16 = U16(out);
  for (auto _ : state) {
    QuietDisk(state, "");
    book.BinToFile(P(out16));
  }
  SetBytes(state, b->image.size());
}

// A durable replacement: a temporary file beside the target, written,
// fsynced, renamed over the target, and the directory fsynced.
void DurableWriteLimit(benchmark::State& state, const BenchBook* b,
                       const Place* place) {
  const std::string path = place->dir + "/limit." + b->name + ".dat";
  const std::string temp = path + ".tmp";
  test::WriteFileBytes(path, b->image);
  for (auto _ : state) {
    QuietDisk(state, "");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    WriteAll(fd, b->image);
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), path.c_str());
    const int dir = ::open(place->dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
  SetBytes(state, b->image.size());
}

// ---- peak resident memory, in a process of its own ----

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
  }
  return -1;
}

// The child's side: the growth of the resident set over a Load into a new
// object, and then over a copy of its tree alone, in bytes.
int PrintPeakResident(const char* path, bool encrypted) {
  std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from now
  const long before = StatusKiB("VmRSS:");
  CMyBook book;
  if (!book.Load(P(U16(path)), encrypted ? 1 : 0, kPassword)) return 1;
  const long load_peak = StatusKiB("VmHWM:") - before;
  const long before_tree = StatusKiB("VmRSS:");
  const tagBookInfo tree = *book.GetBook();
  benchmark::DoNotOptimize(&tree);
  std::printf("%ld %ld\n", load_peak * 1024, (StatusKiB("VmRSS:") - before_tree) * 1024);
  return 0;
}

struct Resident {
  double load_peak = -1;  // bytes
  double tree = -1;
};

Resident PeakResident(const std::string& path, bool encrypted) {
  Resident r;
  char self[PATH_MAX] = {};
  if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return r;
  const std::string command = std::string(self) + " --peak-resident " + path +
                              (encrypted ? " 1" : " 0");
  std::FILE* child = ::popen(command.c_str(), "r");
  if (!child) return r;
  if (std::fscanf(child, "%lf %lf", &r.load_peak, &r.tree) != 2) r = Resident();
  if (::pclose(child) != 0) r = Resident();
  return r;
}

// ---- the run ----

template <class... Args>
void Register(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(benchmark::kMillisecond);
}

// Google Benchmark's flags that make the rounds: every benchmark once per
// round in a new random order, seven rounds, medians reported. Arguments
// given on the command line come later and win.
std::vector<char*> WithRounds(int argc, char** argv) {
  static char repetitions[] = "--benchmark_repetitions=7";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char min_time[] = "--benchmark_min_time=0.2";
  std::vector<char*> args{argv[0], repetitions, interleave, min_time};
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  return args;
}

}  // namespace
}  // namespace mybook::bench

int main(int argc, char** argv) {
  using namespace mybook::bench;
  if (argc == 4 && std::strcmp(argv[1], "--peak-resident") == 0) {
    return PrintPeakResident(argv[2], std::strcmp(argv[3], "1") == 0);
  }
  std::vector<char*> args = WithRounds(argc, argv);
  int args_count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&args_count, args.data());

  const mybook::test::ScratchDir disk_dir("bench");
  const mybook::test::ScratchDir tmpfs_dir("bench", "/dev/shm");
  const Place disk{"disk", disk_dir.path()};
  const Place tmpfs{"tmpfs", tmpfs_dir.path()};
  const BenchBook small = MakeBenchBook("1MB", 40, disk.dir);
  const BenchBook large = MakeBenchBook("54MB", 2000, disk.dir);
  const BenchBook huge = MakeBenchBook("200MB", 7400, disk.dir);
  std::printf("books: ");
  for (const BenchBook* b : {&small, &large, &huge}) {
    std::printf("%s = %.2f MB, %llu sentences; ", b->name.c_str(), b->image.size() / 1e6,
                static_cast<unsigned long long>(b->sentences));
  }
  std::printf("\ndisk cases: %s (%s) and %s (%s)\n", disk.dir.c_str(),
              FileSystemOf(disk.dir).c_str(), tmpfs.dir.c_str(),
              FileSystemOf(tmpfs.dir).c_str());

  // The reports, to size the limits of Dump.
  std::vector<Bytes> reports;
  for (const BenchBook* b : {&small, &large, &huge}) {
    CMyBook book;
    book.Load(P(b->path16), 0, nullptr);
    const std::string out = tmpfs.dir + "/" + b->name + ".report";
    book.Dump(P(U16(out)));
    reports.push_back(mybook::test::ReadFileBytes(out));
    ::unlink(out.c_str());
  }
  const Bytes& small_report = reports[0];
  const Bytes& large_report = reports[1];
  const Bytes& huge_report = reports[2];
  const EncryptedBook small_encrypted = Encrypt(small);
  const EncryptedBook large_encrypted = Encrypt(large);

  struct Sized {
    const BenchBook* book;
    const Bytes* report;
    const EncryptedBook* encrypted;
  };
  for (const Sized& s : {Sized{&small, &small_report, &small_encrypted},
                         Sized{&large, &large_report, &large_encrypted}}) {
    const BenchBook* b = s.book;
    const std::string n = "/" + b->name;
    Register("Load" + n, Load, b);
    Register("ReadLimit" + n, ReadLimit, b);
    Register("LoadNew" + n, LoadNew, b);
    Register("ReadFreshLimit" + n, ReadFreshLimit, b);
    Register("Copy" + n, Copy, b);
    Register("CopyFreshLimit" + n, CopyFreshLimit, b);
    Register("LoadEncrypted" + n, LoadEncrypted, s.encrypted);
    Register("DecryptLimit" + n, DecryptLimit, s.encrypted);
    Register("Format" + n, Format, b);
    Register("FormatLimit" + n, FormatLimit, s.report);
    for (const Place* place : {&disk, &tmpfs}) {
      const std::string where = n + "/" + place->label;
      Register("Dump" + where, Dump, b, place);
      Register("WriteLimit" + where, WriteLimit, s.report, place);
      Register("BinToFile" + where, SaveBook, b, place, false);
      Register("DurableWriteLimit" + where, DurableWriteLimit, b, place);
    }
    Register("BinToFileGrowth" + n + "/disk", SaveBook, b, &disk, true);
  }
  Register("Load/200MB", Load, &huge);
  Register("ReadLimit/200MB", ReadLimit, &huge);
  Register("Dump/200MB/disk", Dump, &huge, &disk);
  Register("WriteLimit/200MB/disk", WriteLimit, &huge_report, &disk);
  Register("LoadInTurn/1MB", LoadInTurn, &small);
  Register("DumpInTurn/1MB/disk", DumpInTurn, &small, &disk);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<Target> targets;
  for (const BenchBook* b : {&large, &small}) {
    const std::string n = "/" + b->name;
    const std::string in = " (" + b->name + ")";
    targets.insert(targets.end(), {
        {"plain Load, reused object" + in, "Load" + n, "ReadLimit" + n, 1.3},
        {"plain Load, new object" + in, "LoadNew" + n, "ReadFreshLimit" + n, 1.2},
        {"copy construction" + in, "Copy" + n, "CopyFreshLimit" + n, 1.2},
        {"encrypted Load" + in, "LoadEncrypted" + n, "DecryptLimit" + n, 1.05},
        {"formatting alone, to /dev/null" + in, "Format" + n, "FormatLimit" + n, 1.2},
        {"Dump, disk" + in, "Dump" + n + "/disk", "WriteLimit" + n + "/disk", 1.6},
        {"Dump, tmpfs" + in, "Dump" + n + "/tmpfs", "WriteLimit" + n + "/tmpfs", 1.6},
        {"BinToFile, disk" + in, "BinToFile" + n + "/disk", "DurableWriteLimit" + n + "/disk", 1.1},
        {"BinToFile, tmpfs" + in, "BinToFile" + n + "/tmpfs", "DurableWriteLimit" + n + "/tmpfs", 1.1},
        {"BinToFile, pool moved, disk" + in, "BinToFileGrowth" + n + "/disk",
         "DurableWriteLimit" + n + "/disk", 1.1},
    });
  }
  bool met = reporter.PrintTargets(targets);

  // Cost per byte across the sizes; the 1 MB book measured in turn, from
  // cold caches. The ratio is the dearest size's cost per byte over the
  // cheapest one's.
  const std::vector<Flatness> flat = {
      {"plain Load", {{"LoadInTurn/1MB", small.image.size()},
                      {"Load/54MB", large.image.size()},
                      {"Load/200MB", huge.image.size()}}, 1.2},
      {"Dump, disk", {{"DumpInTurn/1MB/disk", small.image.size()},
                      {"Dump/54MB/disk", large.image.size()},
                      {"Dump/200MB/disk", huge.image.size()}}, 1.2},
  };
  met = reporter.PrintFlatness(flat) && met;

  // Peak resident memory over a Load of the 54 MB book into a new object.
  // Beyond its tree, a plain Load touches one buffer of the file's size, an
  // encrypted one two (the ciphertext and the image).
  std::printf("\n| peak resident memory of a Load into a new object (54MB) | peak | x file "
              "| tree | (peak - tree) / file | target |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  const struct {
    const char* what;
    const std::string& path;
    bool encrypted;
    double file_size;
    double at_most;
  } peaks[] = {
      {"plain", large.path, false, static_cast<double>(large.image.size()), 1.1},
      {"encrypted", large_encrypted.path, true,
       static_cast<double>(large_encrypted.cipher.size()), 2.1},
  };
  for (const auto& p : peaks) {
    const Resident r = PeakResident(p.path, p.encrypted);
    const double buffers = (r.load_peak - r.tree) / p.file_size;
    const bool ok = r.load_peak > 0 && buffers <= p.at_most;
    met = met && ok;
    std::printf("| %s | %.1f MB | %.2f | %.1f MB | %.2f | %s %.2f |\n", p.what,
                r.load_peak / 1e6, r.load_peak / p.file_size, r.tree / 1e6, buffers,
                ok ? "<=" : "MISSED >", p.at_most);
  }
  benchmark::Shutdown();
  return met ? 0 : 1;
}
