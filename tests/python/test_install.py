"""The installed module: `cmake --install` into a scratch prefix, then a
clean interpreter outside the build tree (no PYTHONPATH, no library path;
only a sanitizer runtime preloaded)
imports it from the prefix, finds libmybook there and reads a book."""
import os
import pathlib
import subprocess
import sys

import pytest


@pytest.mark.skipif("MYBOOK_BUILD_DIR" not in os.environ, reason="ctest gives the build tree")
def test_installed_module_imports_from_a_clean_interpreter(small, tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["MYBOOK_BUILD_DIR"], "--prefix", prefix],
                   check=True, capture_output=True)
    site = prefix / os.environ["MYBOOK_PYTHON_INSTALL_DIR"]
    modules = list(site.glob("mybook*.so"))
    assert len(modules) == 1 and (site / "mybook.pyi").is_file()
    code = (
        "import sys, mybook\n"
        "book = mybook.load(sys.argv[1])\n"
        "maps = open('/proc/self/maps').read()\n"
        "libs = {l.split()[-1] for l in maps.splitlines() if 'libmybook' in l}\n"
        "print(mybook.__file__, book.book_id, *libs)\n")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    for sanitizer in ["LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS"]:  # the sanitize preset's
        if sanitizer in os.environ:
            env[sanitizer] = os.environ[sanitizer]
    out = subprocess.run([sys.executable, "-I", "-c", f"import sys; sys.path.insert(0, {str(site)!r})\n" + code,
                          small.plain], cwd=tmp_path, env=env, capture_output=True, text=True,
                         check=True).stdout.split()
    assert out[0] == str(modules[0]) and out[1] == "42"
    # The module needs libmybook only as far as it calls CMyBook; what it
    # loads of it is the installed one.
    assert all(pathlib.Path(l).resolve().parent == (prefix / os.environ["MYBOOK_LIB_DIR"]).resolve()
               for l in out[2:])
