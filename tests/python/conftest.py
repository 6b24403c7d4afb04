"""Fixtures of the Python module's tests: booktool, the sample JSON files,
and books built from them by booktool (plain and encrypted) with booktool's
export of each. ctest sets MYBOOK_BOOKTOOL, MYBOOK_TESTDATA and PYTHONPATH."""
import json
import os
import pathlib
import subprocess

import pytest

BOOKTOOL = os.environ["MYBOOK_BOOKTOOL"]
TESTDATA = pathlib.Path(os.environ["MYBOOK_TESTDATA"])
PASSWORD = "pässwort"  # not ASCII: taken as UTF-8, as booktool takes it

# The sample documents: every kind of field, titles with tails, lone
# surrogates, references outside the image, markup and control characters.
SAMPLES = ["small_book.json", "odd_book.json", "hostile_book.json"]


def booktool(*args, check=True, password=None):
    env = dict(os.environ)
    env.pop("MYBOOK_PASSWORD", None)
    if password is not None:
        env["MYBOOK_PASSWORD"] = password
    return subprocess.run([BOOKTOOL, *map(str, args)], env=env, capture_output=True,
                          check=check)


class Sample:
    """A sample built by booktool: its plain and encrypted files and export."""

    def __init__(self, directory, name):
        stem = name.split(".")[0]
        self.json_path = TESTDATA / name
        self.plain = directory / (stem + ".dat")
        self.encrypted = directory / (stem + ".enc")
        booktool("build", self.json_path, "-o", self.plain)
        booktool("encrypt", self.plain, "-o", self.encrypted, password=PASSWORD)
        self.export = json.loads(booktool("export", self.plain).stdout)


@pytest.fixture(scope="session")
def samples(tmp_path_factory):
    directory = tmp_path_factory.mktemp("samples")
    return {name: Sample(directory, name) for name in SAMPLES}


@pytest.fixture(params=SAMPLES)
def sample(request, samples):
    return samples[request.param]


@pytest.fixture
def small(samples):
    return samples["small_book.json"]
