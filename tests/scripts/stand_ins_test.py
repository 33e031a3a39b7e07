#!/usr/bin/env python3
"""scripts/stand-ins finds every marker, and nothing that only looks like one."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "stand-ins")

SAMPLE = """#pragma once
// Stand-in: the first waits for one owner; more words
// on a second line.
// Not part of it.

/** Stand-in: a block waits for the second owner. More text
    on the next line. */
inline void f () { QUIRKSTAVE_STAND_IN ("Stand-in: a split "
                                        "literal waits for the third owner"); }
const char* text = "// Stand-in: inside a string, not a marker";
const char* raw = R"(/* Stand-in: inside a raw string */)";
// A comment that mentions Stand-in: later is no marker.
int x; // Stand-in: a trailing one waits for the fourth owner
// Below it, a comment of its own.
// QUIRKSTAVE_STAND_IN ("Stand-in: in a comment, not a macro")
/*
 * Stand-in: the fifth waits for one owner.
 */
"""


def run(folder, *args):
    return subprocess.run([sys.executable, SCRIPT, *args, "--in", folder], check=True, capture_output=True,
                          text=True).stdout


class StandInsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.folder.name, "lib"))
        with open(os.path.join(self.folder.name, "lib", "Sample.h"), "w") as f:
            f.write(SAMPLE)
        with open(os.path.join(self.folder.name, "lib", "Notes.txt"), "w") as f:
            f.write("// Stand-in: not a source file\n")

    def tearDown(self):
        self.folder.cleanup()

    def test_lists_each_marker_with_its_line_and_first_sentence(self):
        self.assertEqual(run(self.folder.name).splitlines(), [
            "lib/Sample.h:2: the first waits for one owner",
            "lib/Sample.h:6: a block waits for the second owner",
            "lib/Sample.h:8: a split literal waits for the third owner",
            "lib/Sample.h:13: a trailing one waits for the fourth owner",
            "lib/Sample.h:16: the fifth waits for one owner",
        ])

    def test_full_text_joins_a_line_comment_with_its_continuation(self):
        self.assertIn("lib/Sample.h:2: the first waits for one owner; more words on a second line.",
                      run(self.folder.name, "--full").splitlines())

    def test_groups_by_what_they_wait_for(self):
        out = run(self.folder.name, "--by-wait").splitlines()
        self.assertEqual(out[0], "one owner (2)")
        self.assertIn("the second owner (1)", out)

    def test_counts(self):
        self.assertEqual(run(self.folder.name, "--count").strip(), "5")

    def test_a_marker_inside_a_macro_keeps_its_stringified_argument(self):
        with open(os.path.join(self.folder.name, "lib", "Pending.h"), "w") as f:
            f.write('#define PENDING(Name) \\\n'
                    '    struct Name { QUIRKSTAVE_STAND_IN ("Stand-in: " #Name " waits for its window"); };\n')
        self.assertIn("lib/Pending.h:2: Name waits for its window", run(self.folder.name).splitlines())

    def test_usage_error_exits_one(self):
        self.assertEqual(subprocess.run([sys.executable, SCRIPT, "--nonsense"], capture_output=True).returncode, 1)


if __name__ == "__main__":
    unittest.main()
