#!/usr/bin/env python3
"""scripts/check-format passes a formatted checkout and names each file that is not."""

import os
import shutil
import subprocess
import tempfile
import unittest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def git(folder, *args):
    subprocess.run(["git", "-C", folder, *args], check=True, capture_output=True)


class CheckFormatTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        top = self.folder.name
        os.makedirs(os.path.join(top, "scripts"))
        shutil.copy(os.path.join(TOP, "scripts", "check-format"), os.path.join(top, "scripts"))
        shutil.copy(os.path.join(TOP, ".clang-format"), top)
        self.write("Good.h", "#pragma once\n\nint f (int x);\n")
        self.write("Good.cpp", "int f (int x)\n{\n    return x;\n}\n")
        git(top, "init", "-q")
        git(top, "add", ".")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.folder.name, name), "w") as f:
            f.write(text)

    def run_check(self):
        return subprocess.run([os.path.join(self.folder.name, "scripts", "check-format")], capture_output=True,
                              text=True, env=dict(os.environ, JOBS="2"))

    def test_a_formatted_checkout_passes(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("2 files formatted", result.stdout)

    def test_each_file_that_differs_is_named_once(self):
        self.write("Bad.cpp", "int g(int x){return x;}\nint h(int x){return x;}\n")
        self.write("Untracked.cpp", "int u(int x){return x;}\n")
        git(self.folder.name, "add", "Bad.cpp")
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertEqual([l.strip() for l in result.stderr.splitlines()[1:]], ["Bad.cpp"])

    def test_a_formatter_that_cannot_read_the_style_fails(self):
        self.write(".clang-format", "ColumnLimit: [unreadable\n")
        result = self.run_check()
        self.assertNotEqual(result.returncode, 0)
        self.assertNotIn("formatted as", result.stdout)


if __name__ == "__main__":
    unittest.main()
