"""The Python module's speed as ratios, run by scripts/bench.sh (not in CI):

  load   mybook.load of the large bench book against CMyBook::Load of it
         into a fresh object, in interleaved rounds in the same process
         (bench/python_bench_book.cpp through ctypes; target: at most 1.1)
  read   mybook.load and reading all five texts of every sentence from
         Python, against `booktool export` of the book to /dev/null
         (target: at most 3)

Each figure is the median of its rounds' ratios.
Usage: cmake --preset bench && cmake --build --preset bench &&
       python3 bench/python_bench.py [BUILD_DIR (build/bench)] [ROUNDS (15)]
"""
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 15
sys.path.insert(0, os.path.join(BUILD, "bindings", "python"))
import mybook  # noqa: E402

HELPER = ctypes.CDLL(os.path.join(BUILD, "bench", "libpython_bench_book.so"))
HELPER.python_bench_write.argtypes = [ctypes.c_char_p]
HELPER.python_bench_load.argtypes = [ctypes.c_char_p]
HELPER.python_bench_load.restype = ctypes.c_double
BOOKTOOL = os.path.join(BUILD, "tools", "booktool", "booktool")


def read_all(book):
    n = 0
    for lesson in book.lessons:
        for group in (lesson.key_sentences, lesson.free_dialog):
            for s in group:
                s.english, s.part_english, s.chinese, s.asr_bnf, s.wave_file_name
                n += 1
        for dialog in lesson.dialogs:
            for s in dialog.sentences:
                s.english, s.part_english, s.chinese, s.asr_bnf, s.wave_file_name
                n += 1
        for article in lesson.reading_articles:
            for paragraph in article.paragraphs:
                for s in paragraph:
                    s.english, s.part_english, s.chinese, s.asr_bnf, s.wave_file_name
                    n += 1
    return n


def timed(fn):
    start = time.perf_counter()
    result = fn()
    return time.perf_counter() - start, result


def main():
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "large.dat")
        if HELPER.python_bench_write(path.encode()) != 0:
            sys.exit("cannot write the large book")
        size = os.path.getsize(path)
        mybook.load(path)  # the file in the page cache, the code warm
        load, read = [], []
        for _ in range(ROUNDS):
            cpp = HELPER.python_bench_load(path.encode())
            if cpp < 0:
                sys.exit("CMyBook::Load failed")
            py, book = timed(lambda: mybook.load(path))
            del book
            load.append((py, cpp))

            tool, _ = timed(lambda: subprocess.run([BOOKTOOL, "export", path, "-o", "/dev/null"],
                                                   check=True))
            walk, sentences = timed(lambda: read_all(mybook.load(path)))
            read.append((walk, tool))

    def row(name, pairs, target, limit):
        ratio = statistics.median(a / b for a, b in pairs)
        mine = statistics.median(a for a, _ in pairs)
        theirs = statistics.median(b for _, b in pairs)
        verdict = "<=" if ratio <= target else "MISSED >"
        print(f"| {name} | {mine * 1000:.3f} ms | {limit} | {theirs * 1000:.3f} ms | "
              f"{ratio:.2f} | {verdict} {target:.2f} |")
        return ratio <= target

    print(f"large book: {size / 1e6:.2f} MB, {sentences} sentences, {ROUNDS} rounds\n")
    print("| operation | time | limit | time | ratio | target |")
    print("|---|---:|---|---:|---:|---:|")
    ok = row("mybook.load (large)", load, 1.1, "CMyBook::Load, new object")
    ok = row("mybook.load and all 5 texts of every sentence read (large)", read, 3,
             "booktool export to /dev/null") and ok
    sys.exit(0 if ok else 1)


main()
