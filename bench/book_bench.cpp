// Each operation of the library beside the limit that bounds it, measured in
// the same run, on a typical and on a large book. The program ends with a
// table of ratios against the targets and exits non-zero when one is missed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_books.h"
#include "bench/heap_counter.h"
#include "bench/ratio_reporter.h"
#include "bench/write_limit.h"
#include "book/MyBook.h"
#include "crypto/book_cipher.h"
#include "testing/encrypt_image.h"
#include "image/book_parser.h"

namespace mybook::bench {
namespace {

const MyBookChar* P(const std::u16string& s) { return s.c_str(); }

void ReadWhole(const std::string& path, unsigned char* into, std::size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, into + done, n - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
}

void Load(benchmark::State& state, const BenchBook* b) {
  CMyBook book;
  for (auto _ : state) {
    if (!book.Load(P(b->path16), 0, nullptr)) state.SkipWithError("load failed");
    state.PauseTiming();
    book.Unload();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * b->image.size());
}

// Loads of the typical book from kCopies files into kCopies objects in turn,
// so that neither its bytes nor the buffers are in the processor's caches, as
// they cannot be for the large book: the cost per byte of the two compares
// the work, not the cache.
constexpr int kCopies = 64;

void LoadInTurn(benchmark::State& state, const BenchBook* b) {
  std::vector<std::u16string> paths;
  for (int i = 0; i < kCopies; ++i) {
    const std::string path = b->path + "." + std::to_string(i);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b->image.data(), 1, b->image.size(), f);
    std::fclose(f);
    paths.emplace_back(path.begin(), path.end());
  }
  std::vector<CMyBook> books(kCopies);
  int next = 0;
  for (auto _ : state) {
    if (!books[next].Load(P(paths[next]), 0, nullptr)) state.SkipWithError("load failed");
    state.PauseTiming();
    books[next].Unload();
    next = (next + 1) % kCopies;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * b->image.size());
}

// LoadLimit over the same kCopies files, each into its own pair of buffers.
void LoadLimitInTurn(benchmark::State& state, const BenchBook* b) {
  const std::size_t n = b->image.size();
  std::vector<std::unique_ptr<unsigned char[]>> raw, image;
  for (int i = 0; i < kCopies; ++i) {
    raw.emplace_back(new unsigned char[n]);
    image.emplace_back(new unsigned char[n]);
  }
  int next = 0;
  for (auto _ : state) {
    std::memset(image[next].get(), 0, n);
    ReadWhole(b->path + "." + std::to_string(next), raw[next].get(), n);
    std::memcpy(image[next].get(), raw[next].get(), n);
    benchmark::DoNotOptimize(image[next].get());
    benchmark::ClobberMemory();
    next = (next + 1) % kCopies;
  }
  state.SetBytesProcessed(state.iterations() * n);
}

// The I/O and memory limit of a plain Load: the wipe of the image it
// replaces (one memset of the buffer), one read of the file into a buffer
// and one copy into a second.
void LoadLimit(benchmark::State& state, const BenchBook* b) {
  const std::size_t n = b->image.size();
  std::unique_ptr<unsigned char[]> raw(new unsigned char[n]);
  std::unique_ptr<unsigned char[]> image(new unsigned char[n]);
  for (auto _ : state) {
    std::memset(image.get(), 0, n);
    ReadWhole(b->path, raw.get(), n);
    std::memcpy(image.get(), raw.get(), n);
    benchmark::DoNotOptimize(image.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}

// The wipe of a held image before its buffer is released or reused: one
// memset of the buffer.
void Wipe(benchmark::State& state, const BenchBook* b) {
  std::vector<unsigned char> image(b->image);
  for (auto _ : state) {
    std::memset(image.data(), 0, image.size());
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * b->image.size());
}

void Parse(benchmark::State& state, const BenchBook* b) {
  tagBookInfo tree;
  for (auto _ : state) {
    if (!ParseBookImage(b->image.data(), static_cast<std::uint32_t>(b->image.size()), &tree)) {
      state.SkipWithError("parse failed");
    }
    state.PauseTiming();
    std::vector<tagLessonInfo>().swap(tree.Lessons);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * b->region_size);
  state.SetItemsProcessed(state.iterations() * b->sentences);
}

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
  state.SetBytesProcessed(state.iterations() * b->image.size());
}

const unsigned char kPassword[] = "benchmark password";

struct EncryptedBook {
  std::vector<unsigned char> cipher;
  std::u16string path16;
};

EncryptedBook Encrypt(const BenchBook& b) {
  EncryptedBook e{EncryptImage(b.image, kPassword), {}};
  const std::string path = b.path + ".enc";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(e.cipher.data(), 1, e.cipher.size(), f);
  std::fclose(f);
  e.path16.assign(path.begin(), path.end());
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
  state.SetBytesProcessed(state.iterations() * e->cipher.size());
}

// The limit of an encrypted Load: the wipe of the image it replaces (one
// memset of the buffer) and the cipher alone, in one call over the whole
// ciphertext, into a buffer that is already there.
void DecryptLimit(benchmark::State& state, const EncryptedBook* e) {
  std::vector<unsigned char> plain(e->cipher.size() + 8);
  for (auto _ : state) {
    std::memset(plain.data(), 0, plain.size());
    CipherContext ctx = NewCipherContext();
    StartBookCipher(ctx.get(), kPassword, 0);
    int n = 0, last = 0;
    EVP_DecryptUpdate(ctx.get(), plain.data(), &n, e->cipher.data(),
                      static_cast<int>(e->cipher.size()));
    EVP_DecryptFinal_ex(ctx.get(), plain.data() + n, &last);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * e->cipher.size());
}

std::u16string OutputPath(const std::string& name) {
  const std::string path = ScratchDir() + "/" + name;
  return {path.begin(), path.end()};
}

void Dump(benchmark::State& state, const BenchBook* b) {
  CMyBook book;
  book.Load(P(b->path16), 0, nullptr);
  const std::u16string out = OutputPath(b->name + ".txt");
  for (auto _ : state) book.Dump(P(out));
}

void SaveBook(benchmark::State& state, const BenchBook* b, bool grow) {
  CMyBook book;
  book.Load(P(b->path16), 0, nullptr);
  if (grow) {  // one more sentence: the pool moves behind the longer region
    tagLessonInfo& first = book.GetBookForFriend()->Lessons.front();
    first.KeySentences.push_back(first.KeySentences.front());
  }
  const std::u16string out = OutputPath(b->name + (grow ? ".grown" : ".saved"));
  for (auto _ : state) book.BinToFile(P(out));
  state.SetBytesProcessed(state.iterations() * b->image.size());
}

std::size_t DumpSize(const BenchBook& b) {
  CMyBook book;
  book.Load(P(b.path16), 0, nullptr);
  const std::u16string out = OutputPath(b.name + ".size.txt");
  book.Dump(P(out));
  const std::string path(out.begin(), out.end());
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The peak heap of a Load into a new object, against the file's size.
void ReportLoadMemory(const BenchBook& b) {
  StartHeapCount();
  {
    CMyBook book;
    book.Load(P(b.path16), 0, nullptr);
  }
  StopHeapCount();
  std::printf("peak heap of a %s Load: %.1f MB for a %.1f MB file (%.2f x the file)\n",
              b.name.c_str(), HeapPeak() / 1e6, b.image.size() / 1e6,
              static_cast<double>(HeapPeak()) / static_cast<double>(b.image.size()));
}

}  // namespace
}  // namespace mybook::bench

int main(int argc, char** argv) {
  using namespace mybook::bench;
  KeepFreedMemory();
  benchmark::Initialize(&argc, argv);
  const std::string& dir = ScratchDir();
  const BenchBook typical = MakeBenchBook("typical", 40, dir);
  const BenchBook large = MakeBenchBook("large", 2000, dir);
  std::printf("typical book: %.2f MB, %llu sentences; large book: %.2f MB, %llu sentences\n",
              typical.image.size() / 1e6, static_cast<unsigned long long>(typical.sentences),
              large.image.size() / 1e6, static_cast<unsigned long long>(large.sentences));

  for (const BenchBook* b : {&typical, &large}) {
    const std::string n = "/" + b->name;
    benchmark::RegisterBenchmark(("Load" + n).c_str(), Load, b)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("LoadLimit" + n).c_str(), LoadLimit, b)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Parse" + n).c_str(), Parse, b)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Wipe" + n).c_str(), Wipe, b)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Copy" + n).c_str(), Copy, b)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("LoadInTurn/typical", LoadInTurn, &typical)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LoadLimitInTurn/typical", LoadLimitInTurn, &typical)
      ->Unit(benchmark::kMillisecond);

  const EncryptedBook encrypted_typical = Encrypt(typical);
  const EncryptedBook encrypted_large = Encrypt(large);
  for (const auto& [b, e] : {std::pair{&typical, &encrypted_typical},
                             std::pair{&large, &encrypted_large}}) {
    const std::string n = "/" + b->name;
    benchmark::RegisterBenchmark(("LoadEncrypted" + n).c_str(), LoadEncrypted, e)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecryptLimit" + n).c_str(), DecryptLimit, e)
        ->Unit(benchmark::kMillisecond);
    const std::size_t dump_size = DumpSize(*b);
    benchmark::RegisterBenchmark(("Dump" + n).c_str(), Dump, b)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DumpLimit" + n).c_str(), WriteLimit, dump_size, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BinToFile" + n).c_str(), SaveBook, b, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BinToFileGrowth" + n).c_str(), SaveBook, b, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("SaveLimit" + n).c_str(), WriteLimit, b->image.size(), true)
        ->Unit(benchmark::kMillisecond);
  }

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ReportLoadMemory(large);

  auto per_byte = [&](const std::string& op, const BenchBook& b) {
    return reporter.Seconds(op + "/" + b.name) / static_cast<double>(b.image.size());
  };
  const bool met = reporter.PrintTargets({
      {"plain Load (large)", "Load/large", "LoadLimit/large", 1.2},
      {"plain Load (typical)", "Load/typical", "LoadLimit/typical", 0},
      {"parse alone (large)", "Parse/large", "LoadLimit/large", 0},
      {"wipe of the image replaced (large)", "Wipe/large", "LoadLimit/large", 0},
      {"copy of a loaded book (large)", "Copy/large", "LoadLimit/large", 0},
      {"encrypted Load (large)", "LoadEncrypted/large", "DecryptLimit/large", 1.1},
      {"encrypted Load (typical)", "LoadEncrypted/typical", "DecryptLimit/typical", 0},
      {"Dump (large)", "Dump/large", "DumpLimit/large", 2.0},
      {"Dump (typical)", "Dump/typical", "DumpLimit/typical", 0},
      {"BinToFile (large)", "BinToFile/large", "SaveLimit/large", 1.5},
      {"BinToFile, pool moved (large)", "BinToFileGrowth/large", "SaveLimit/large", 1.5},
      {"BinToFile (typical)", "BinToFile/typical", "SaveLimit/typical", 0},
  });
  // Linear growth: the cost per byte of the large book against the typical
  // one, each from cold caches. The limit's own growth shows what the
  // machine's memory adds to any pass over more bytes.
  const double growth = per_byte("Load", large) / per_byte("LoadInTurn", typical);
  const double limit_growth =
      per_byte("LoadLimit", large) / per_byte("LoadLimitInTurn", typical);
  std::printf("| plain Load cost per byte, large / typical | | | | %.2f | <= 1.20 |\n", growth);
  std::printf("| read-and-copy limit cost per byte, large / typical | | | | %.2f | - |\n",
              limit_growth);
  const bool linear = growth <= 1.2 || growth <= limit_growth;
  benchmark::Shutdown();
  return met && linear ? 0 : 1;
}
