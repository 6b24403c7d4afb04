// Each operation of the library beside the limit that bounds it: the system
// calls and memory traffic that the operation cannot avoid, measured in the
// same run, in interleaved rounds, with the allocator's defaults. The program
// ends with a table of ratios against the targets and exits non-zero when one
// is missed. The cases are in the *_cases.cpp files; this one makes the
// books, registers the cases and prints the tables.
//
// The books are made by a child process, and the limits keep their bytes in
// pages of their own: building a book takes and frees large heap blocks,
// which would move glibc's dynamic mmap and trim thresholds away from where
// a host has them, and so change what the library's own allocations cost.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_books.h"
#include "bench/book_cases.h"
#include "bench/ratio_reporter.h"
#include "book/MyBook.h"
#include "crypto/book_cipher.h"
#include "crypto/encrypt_image.h"
#include "platform/large_buffer.h"
#include "testing/scratch_dir.h"
#include "testing/text.h"

namespace mybook::bench {
namespace {

// ---- the books ----

std::size_t SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The books of 40, 2000 and 7400 lessons (about 1, 54 and 200 MB), the first
// two also encrypted, a book of 2600 lessons of short strings (about 53 MB,
// its report 2.6 times that), a mixed book of 2150 lessons (about 50 MB, its
// report 2.5 times that), and the report of each, made by a child process.
std::vector<Book> MakeBooks(const Place& disk, const Place& tmpfs) {
  const struct {
    const char* name;
    int lessons;
    bool encrypt;
    BenchStrings strings;
  } shapes[] = {{"1MB", 40, true, BenchStrings::kTypical},
               {"54MB", 2000, true, BenchStrings::kTypical},
               {"200MB", 7400, false, BenchStrings::kTypical},
               {"short53MB", 2600, false, BenchStrings::kShort},
               {"mixed50MB", 2150, false, BenchStrings::kMixed}};
  std::vector<Book> books;
  for (const auto& shape : shapes) {
    Book b;
    b.name = shape.name;
    b.plain = FileAt(disk.dir + "/" + b.name + ".dat");
    b.encrypted = FileAt(b.plain.path + ".enc");
    b.report = FileAt(tmpfs.dir + "/" + b.name + ".report");
    books.push_back(b);
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    for (std::size_t i = 0; i < books.size(); ++i) {
      const BenchBook made = MakeBenchBook(books[i].name, shapes[i].lessons, disk.dir, shapes[i].strings);
      if (shapes[i].encrypt) {
        test::WriteFileBytes(books[i].encrypted.path, EncryptImage(made.image, kPassword));
      }
      CMyBook book;
      book.Load(P(made.path16), 0, nullptr);
      book.Dump(P(books[i].report.path16));
      ::dprintf(pipe_fds[1], "%llu\n", static_cast<unsigned long long>(made.sentences));
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::FILE* from_child = ::fdopen(pipe_fds[0], "r");
  for (Book& b : books) {
    unsigned long long sentences = 0;
    if (std::fscanf(from_child, "%llu", &sentences) != 1) throw std::runtime_error("setup failed");
    b.sentences = sentences;
    b.plain.size = SizeOf(b.plain.path);
    b.encrypted.size = SizeOf(b.encrypted.path);
    b.report.size = SizeOf(b.report.path);
  }
  std::fclose(from_child);
  int status = 0;
  ::waitpid(child, &status, 0);
  return books;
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
  if (!book.Load(P(test::Path16(path)), encrypted ? 1 : 0, kPassword)) return 1;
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
  const std::vector<Book> books = MakeBooks(disk, tmpfs);
  const Book& small = books[0];
  const Book& large = books[1];
  const Book& huge = books[2];
  const Book& short_strings = books[3];
  const Book& mixed = books[4];
  std::printf("books: ");
  for (const Book& b : books) {
    std::printf("%s = %.2f MB, %llu sentences, report %.1f MB; ", b.name.c_str(),
                b.plain.size / 1e6, static_cast<unsigned long long>(b.sentences),
                b.report.size / 1e6);
  }
  std::printf("\ndisk cases: %s (%s) and %s (%s)\n", disk.dir.c_str(),
              FileSystemOf(disk.dir).c_str(), tmpfs.dir.c_str(),
              FileSystemOf(tmpfs.dir).c_str());

  RatioReporter reporter;
  for (const Book* b : {&small, &large}) {
    const std::string n = "/" + b->name;
    Register("Load" + n, Load, b);
    reporter.PairLimit("Load" + n, "ReadTreeLimit" + n);
    Register("ReadLimit" + n, ReadLimit, b);
    Register("LoadNew" + n, LoadNew, b);
    reporter.PairLimit("LoadNew" + n, "ReadFreshTreeLimit" + n);
    Register("ReadFreshLimit" + n, ReadFreshLimit, b);
    Register("Copy" + n, Copy, b);
    reporter.PairLimit("Copy" + n, "CopyFreshTreeLimit" + n);
    Register("CopyFreshLimit" + n, CopyFreshLimit, b);
    Register("Unload" + n, Unload, b);
    reporter.PairLimit("Unload" + n, "FreeTreeLimit" + n);
    Register("LoadEncrypted" + n, LoadEncrypted, b);
    reporter.PairLimit("LoadEncrypted" + n, "DecryptLimit" + n);
    Register("Format" + n, Format, b);
    Register("FormatLimit" + n, FormatLimit, b);
    for (const Place* place : {&disk, &tmpfs}) {
      const std::string where = n + "/" + place->label;
      Register("Dump" + where, Dump, b, place);
      reporter.PairLimit("Dump" + where, "WriteLimit" + where);
      Register("BinToFile" + where, SaveBook, b, place, false);
      reporter.PairLimit("BinToFile" + where, "DurableWriteTreeLimit" + where);
      Register("DurableWriteLimit" + where, DurableWriteLimit, b, place);
    }
    Register("BinToFileGrowth" + n + "/disk", SaveBook, b, &disk, true);
    reporter.PairLimit("BinToFileGrowth" + n + "/disk",
                       "DurableWriteTreeLimit" + n + "/disk, beside the growth");
  }
  Register("Load/200MB", Load, &huge);
  reporter.PairLimit("Load/200MB", "ReadTreeLimit/200MB");
  Register("ReadLimit/200MB", ReadLimit, &huge);
  Register("Dump/200MB/disk", Dump, &huge, &disk);
  reporter.PairLimit("Dump/200MB/disk", "WriteLimit/200MB/disk");
  for (const Book* b : {&short_strings, &mixed}) {
    const std::string n = "/" + b->name;
    Register("Format" + n, Format, b);
    Register("FormatLimit" + n, FormatLimit, b);
    for (const Place* place : {&disk, &tmpfs}) {
      const std::string where = n + "/" + place->label;
      Register("Dump" + where, Dump, b, place);
      reporter.PairLimit("Dump" + where, "WriteLimit" + where);
    }
  }
  Register("LoadInTurn/1MB", LoadInTurn, &small);
  Register("DumpInTurn/1MB/disk", DumpInTurn, &small, &disk);

  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<Target> targets;
  for (const Book* b : {&large, &small}) {
    const std::string n = "/" + b->name;
    const std::string in = " (" + b->name + ")";
    // The small book's report fits in the processor's caches, where its
    // limit, a memcpy, runs several times faster than from memory; no
    // formatter that looks at every unit comes near it, so it has no target.
    // The large book's report is formatted at least as fast as it is copied,
    // and then written at little more than the cost of the write.
    const double format_target = b == &small ? 0 : 1.0;
    const double dump_target = b == &small ? 1.6 : 1.15;
    targets.insert(targets.end(), {
        {"plain Load, reused object" + in, "Load" + n, "ReadTreeLimit" + n, 1.3},
        {"plain Load, new object" + in, "LoadNew" + n, "ReadFreshTreeLimit" + n, 1.2},
        {"copy construction" + in, "Copy" + n, "CopyFreshTreeLimit" + n, 1.2},
        {"encrypted Load" + in, "LoadEncrypted" + n, "DecryptLimit" + n, 1.05},
        // The titles' wipe, beside the frees of the tree.
        {"Unload" + in, "Unload" + n, "FreeTreeLimit" + n, 0},
        {"formatting alone, to /dev/null" + in, "Format" + n, "FormatLimit" + n, format_target},
        {"Dump, disk" + in, "Dump" + n + "/disk", "WriteLimit" + n + "/disk", dump_target},
        {"Dump, tmpfs" + in, "Dump" + n + "/tmpfs", "WriteLimit" + n + "/tmpfs", dump_target},
        {"BinToFile, disk" + in, "BinToFile" + n + "/disk", "DurableWriteTreeLimit" + n + "/disk",
         1.1},
        {"BinToFile, tmpfs" + in, "BinToFile" + n + "/tmpfs",
         "DurableWriteTreeLimit" + n + "/tmpfs", 1.1},
        {"BinToFile, pool moved, disk" + in, "BinToFileGrowth" + n + "/disk",
         "DurableWriteTreeLimit" + n + "/disk, beside the growth", 1.1},
    });
  }
  // Many short strings, read from the pool in no order, and (the mixed
  // book) many long numbers: the report's fixed text, its numbers and the
  // strings' ends weigh more than their units.
  for (const Book* b : {&short_strings, &mixed}) {
    const std::string n = "/" + b->name;
    const std::string in = " (" + b->name + ")";
    targets.insert(targets.end(), {
        {"formatting alone, to /dev/null" + in, "Format" + n, "FormatLimit" + n, 1.0},
        {"Dump, disk" + in, "Dump" + n + "/disk", "WriteLimit" + n + "/disk", 1.3},
        {"Dump, tmpfs" + in, "Dump" + n + "/tmpfs", "WriteLimit" + n + "/tmpfs", 1.3},
    });
  }
  bool met = reporter.PrintTargets(targets);

  // The same against the read, the image copy or the write alone: the
  // tree's share.
  std::vector<Target> alone;
  for (const Book* b : {&large, &small, &huge}) {
    const std::string n = "/" + b->name;
    const std::string in = " (" + b->name + ")";
    alone.insert(alone.end(), {
        {"plain Load, reused object" + in, "Load" + n, "ReadLimit" + n, 0},
        {"the read and the tree" + in, "ReadTreeLimit" + n, "ReadLimit" + n, 0},
        {"plain Load, new object" + in, "LoadNew" + n, "ReadFreshLimit" + n, 0},
        {"copy construction" + in, "Copy" + n, "CopyFreshLimit" + n, 0},
    });
    if (b == &huge) continue;
    for (const char* where : {"/disk", "/tmpfs"}) {
      alone.insert(alone.end(), {
          {"BinToFile, " + std::string(where + 1) + in, "BinToFile" + n + where,
           "DurableWriteLimit" + n + where, 0},
          {"the tree read and the write, " + std::string(where + 1) + in,
           "DurableWriteTreeLimit" + n + where, "DurableWriteLimit" + n + where, 0},
      });
    }
    alone.push_back({"BinToFile, pool moved, disk" + in, "BinToFileGrowth" + n + "/disk",
                     "DurableWriteLimit" + n + "/disk", 0});
  }
  std::printf("\nWithout the tree in the limit:\n");
  reporter.PrintTargets(alone);

  // Cost per byte across the sizes; the 1 MB book measured in turn, from
  // cold caches. The ratio is the dearest size's cost per byte over the
  // cheapest one's.
  const std::vector<Flatness> flat = {
      {"plain Load", {{"LoadInTurn/1MB", small.plain.size},
                      {"Load/54MB", large.plain.size},
                      {"Load/200MB", huge.plain.size}}, 1.2},
      // The limit of the large loads: where it grows with the size, the
      // allocator's faults for a larger tree do.
      {"the read and the tree (limit)", {{"ReadTreeLimit/54MB", large.plain.size},
                                         {"ReadTreeLimit/200MB", huge.plain.size}}, 0},
      {"Dump, disk", {{"DumpInTurn/1MB/disk", small.plain.size},
                      {"Dump/54MB/disk", large.plain.size},
                      {"Dump/200MB/disk", huge.plain.size}}, 1.2},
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
      {"plain", large.plain.path, false, static_cast<double>(large.plain.size), 1.1},
      {"encrypted", large.encrypted.path, true, static_cast<double>(large.encrypted.size),
       2.1},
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

