#!/usr/bin/env python3
"""scripts/long-files lists the product's files over 1,500 lines, keeps what its list keeps with a
reason, and lists a kept entry that is no longer needed."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "long-files")


def write(top, name, lines):
    path = os.path.join(top, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("".join("int line%d;\n" % i for i in range(lines)))


def run(top, kept=None):
    args = [sys.executable, SCRIPT, "--in", top] + (["--kept", kept] if kept else [])
    done = subprocess.run(args, capture_output=True, text=True)
    return done.returncode, [l for l in done.stdout.splitlines() if not l.endswith("with its reason")]


class LongFilesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.top = self.folder.name
        write(self.top, "lib/Fine.cpp", 1500)
        write(self.top, "lib/Long.cpp", 1501)
        write(self.top, "lib/Long.h", 2000)
        write(self.top, "lib/Long.txt", 3000)
        for side in ("tests", "bench", "fuzz"):
            write(self.top, side + "/Long.cpp", 3000)

    def tearDown(self):
        self.folder.cleanup()

    def kept(self, text):
        path = os.path.join(self.top, "kept.txt")
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_lists_product_files_over_the_limit_and_fails(self):
        self.assertEqual(run(self.top), (1, ["lib/Long.cpp: 1501 lines", "lib/Long.h: 2000 lines"]))

    def test_a_kept_file_with_its_reason_passes(self):
        kept = self.kept("# tables\nlib/Long.cpp -- a generated table\nlib/Long.h\ta generated table\n")
        self.assertEqual(run(self.top, kept), (0, []))

    def test_the_checkouts_own_kept_list_is_read(self):
        write(self.top, "scripts/long-files-kept.txt", 0)
        with open(os.path.join(self.top, "scripts", "long-files-kept.txt"), "w") as f:
            f.write("lib/Long.cpp -- a generated table\n")
        self.assertEqual(run(self.top), (1, ["lib/Long.h: 2000 lines"]))

    def test_an_entry_without_a_reason_does_not_keep(self):
        kept = self.kept("lib/Long.cpp -- a generated table\nlib/Long.h\n")
        code, out = run(self.top, kept)
        self.assertEqual(code, 1)
        self.assertIn("lib/Long.h: 2000 lines", out)
        self.assertIn("kept.txt:2: lib/Long.h: kept without a reason", out)

    def test_an_entry_no_longer_needed_is_listed(self):
        kept = self.kept("lib/Long.cpp -- t\nlib/Long.h -- t\nlib/Fine.cpp -- t\nlib/Gone.cpp -- t\n")
        self.assertEqual(run(self.top, kept), (1, ["kept.txt: lib/Fine.cpp: kept but no longer over 1500 lines",
                                                   "kept.txt: lib/Gone.cpp: kept but not there"]))


if __name__ == "__main__":
    unittest.main()
