#!/usr/bin/env python3
"""scripts/unwired finds the fields only tests set, the fields nothing sets, the functions only tests
call and the names no function carries, in a small tree of its own; and nothing the product
reaches."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "unwired")

HEADER = """#pragma once
#include <mutex>
#include <vector>
struct Panel
{
    mutable std::mutex lock;  // used, never set: not listed
    bool flag = false;        // the product reads it, only a test sets it
    int count = 0;            // the product sets it
    bool never = false;       // nothing sets it
    int shown = 3;            // set from a value where it is declared
    std::vector<int> rows;    // the product fills it through a member call
    bool viaRef = false;      // the product sets it through a non-const reference
    bool cleared = false;     // the product only ever clears it, a test sets it
    bool shownAtStart = true; // the product turns it off: that sets it
    int stamp = 0;            // the product sets it from a call without arguments
    inline int onlyTests () const { return count + 1; }
    int used () const;
    virtual int shape () const { return 1; }
    virtual ~Panel () = default;
};
struct Round : Panel
{
    int shape () const override { return 2; } // reached through Panel::shape
};
template <typename T> T twice (T v) { return v + v; } // only a test calls it
template <int N> struct Sink
{
    int stamp2 = 0;
    bool sinkCalled = false;
    void sink (int) { sinkCalled = true; } // called by bump, through a type the template leaves open
};
template <int N> void bump (Sink<N>& s) { ++s.stamp2; s.sink (1); } // sets stamp2 the same way
int readAll (const Panel& p);
int now ();
void run ();
"""

SOURCE = """#include "lib/thing.h"
namespace
{
void setTrue (bool& b) { b = true; }
}
int now () { return 7; }
int Panel::used () const { return flag ? 1 : 0; }
int readAll (const Panel& p)
{
    const std::lock_guard<std::mutex> held (p.lock);
    return p.flag + p.count + p.never + p.shown + (int) p.rows.size () + p.viaRef + p.cleared + p.stamp + p.used ()
           + p.shape () + p.shownAtStart;
}
void run ()
{
    Panel p;
    Round r;
    ++p.count;
    p.rows.push_back (4);
    setTrue (p.viaRef);
    p.cleared = false;
    p.stamp = now ();
    p.shownAtStart = false;
    readAll (p);
    readAll (r);
    Sink<1> sink;
    bump (sink);
}
int readSink (const Sink<1>& s) { return s.stamp2 + s.sinkCalled; }
int main ()
{
    run ();
}
"""

TEST = """#include "lib/thing.h"
int check ()
{
    Panel p;
    p.flag = true;
    p.cleared = true;
    p.shownAtStart = true;
    Sink<1> s;
    s.sink (2);
    run ();
    return p.onlyTests () + twice (2) + readAll (p);
}
"""


class UnwiredTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        top = self.top = os.path.realpath(self.folder.name)
        for rel, text in (("lib/thing.h", HEADER), ("lib/thing.cpp", SOURCE), ("tests/thing_test.cpp", TEST)):
            os.makedirs(os.path.join(top, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(top, rel), "w") as f:
                f.write(text)
        build = self.build = os.path.join(top, "build")
        os.makedirs(build)
        with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
            f.write("CMAKE_HOME_DIRECTORY:INTERNAL=%s\n" % top)
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": os.path.join(top, rel),
                        "command": "/usr/bin/c++ -I%s -std=gnu++17 -o x.o -c %s" % (top, os.path.join(top, rel))}
                       for rel in ("lib/thing.cpp", "tests/thing_test.cpp")], f)
        self.names = self.write("names.txt", "used\nabsentName\nonlyTests\n")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = os.path.join(self.top, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_check(self, kept_text):
        kept = self.write("kept.txt", kept_text)
        done = subprocess.run([sys.executable, SCRIPT, "--build", self.build, "--jobs", "2", "--kept", kept,
                               "--names", self.names], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines(), done.stderr

    def test_lists_what_only_tests_reach_and_nothing_else(self):
        code, lines, err = self.run_check("")
        self.assertEqual(code, 1, err)
        found = {line.split(": ", 1)[1] for line in lines}
        self.assertEqual(found, {
            "field Panel::flag: the product reads it; only tests set it",
            "field Panel::cleared: the product reads it; only tests set it",
            "field Panel::never: the product reads it; nothing sets it",
            "function Panel::onlyTests: only tests call it",
            "function twice: only tests call it",
            "name absentName: no function has this name",
            "name onlyTests: no function the product calls has this name",
        }, err)
        where = {line.split(": ", 1)[1]: line.split(": ", 1)[0] for line in lines}
        self.assertTrue(where["field Panel::flag: the product reads it; only tests set it"].endswith("lib/thing.h:7"))

    def test_kept_entries_hold_their_findings_and_stale_ones_are_named(self):
        kept = ("# a comment\nPanel::flag -- a reason\nopen: Panel::never -- waits\nPanel::cleared -- a reason\n"
                "Panel::onlyTests -- a reason\ntwice -- a reason\nabsentName -- a reason\nonlyTests -- a reason\n"
                "Panel::gone -- nothing lists it\n")
        code, lines, err = self.run_check(kept)
        self.assertEqual(code, 0, err)
        self.assertEqual(lines, [])
        self.assertIn("1 of them open", err)
        self.assertIn("keeps Panel::gone, which is no longer listed", err)

    def test_template_braces_bound_references_arrays_and_functions_defined_apart_are_seen(self):
        self.write("lib/more.h", """#pragma once
struct Colours { const int* table; int base; };   // filled in a template's braces
struct Plain { int first; int second; };          // the same braces outside a template
struct Held { int value = 0; int other = 0; unsigned marks[2]{}; char name[4] = {}; };
struct Owner { Held state; Held braced; };        // set through the references bound to them
struct Binding { Held& to; };                     // bound in braces
struct Holder
{
    Held& held;                                   // bound in the initialiser: sets what it is bound to
    explicit Holder (Owner& o) : held (o.state) {}
};
int readColours (const Colours& c);
template <typename T> int shade (T t) { return readColours (Colours{t.p, t.n}); }
int definedApart (int v);                         // defined where this header is not included
""")
        self.write("lib/apart.cpp", """int definedApart (int v) { return v + 1; }
int callsApart () { return definedApart (2); }
""")
        self.write("lib/more.cpp", """#include "lib/more.h"
#include <cstring>
struct Source { const int* p; int n; };
int readColours (const Colours& c) { return *c.table + c.base; }
int readPlain (const Plain& p) { return p.first + p.second; }
int readHeld (const Held& h) { return h.value + h.other + (int) h.marks[1] + h.name[0]; }
void markHeld (Held& h, int i, const char* text)
{
    h.marks[i] = 1u;
    std::memcpy (h.name, text, 4);
}
int useAll ()
{
    static const int one = 1;
    Owner owner;
    Holder holder (owner);
    Binding binding{owner.braced};
    return shade (Source{&one, 2}) + readPlain (Plain{1, 2}) + readHeld (owner.state) + readHeld (owner.braced) + binding.to.value;
}
""")
        self.write("tests/more_test.cpp", """#include "lib/more.h"
int poke (Held& h) { h.other = 3; return h.other + definedApart (1); }
""")
        commands = os.path.join(self.build, "compile_commands.json")
        with open(commands) as f:
            units = json.load(f)
        for rel in ("lib/more.cpp", "lib/apart.cpp", "tests/more_test.cpp"):
            path = os.path.join(self.top, rel)
            units.append({"directory": self.build, "file": path,
                          "command": "/usr/bin/c++ -I%s -std=gnu++17 -o x.o -c %s" % (self.top, path)})
        with open(commands, "w") as f:
            json.dump(units, f)
        code, lines, err = self.run_check("")
        found = {line.split(": ", 1)[1] for line in lines}
        for name in ("Colours::table", "Colours::base", "Plain::first", "Plain::second", "Source::p", "Source::n",
                     "Owner::state", "Owner::braced", "definedApart", "Held::marks", "Held::name"):
            self.assertFalse([f for f in found if " %s:" % name in f], (name, found, err))
        # Binding the reference sets the record it holds, not each of its fields.
        self.assertIn("field Held::other: the product reads it; only tests set it", found, err)

    def test_a_name_the_committed_list_held_is_listed_once_it_is_gone(self):
        git = lambda *a: subprocess.run(["git", "-C", self.top, *a], check=True, capture_output=True)
        git("init", "-q")
        git("-c", "user.name=t", "-c", "user.email=t@t", "add", "names.txt")
        git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "names")
        self.write("names.txt", "used\n")  # absentName and onlyTests renamed away, list and all
        code, lines, err = self.run_check("")
        self.assertEqual(code, 1, err)
        found = {line.split(": ", 1)[1] for line in lines if "names.txt:0: " in line}
        self.assertEqual(found, {"name absentName: the list held this name before",
                                 "name onlyTests: the list held this name before"}, err)
        others = "Panel::flag -- r\nPanel::never -- r\nPanel::cleared -- r\nPanel::onlyTests -- r\ntwice -- r\n"
        code, lines, err = self.run_check("absentName -- a reason\nonlyTests -- a reason\n" + others)
        self.assertEqual((code, lines), (0, []), err)

    def test_a_build_without_its_commands_is_an_error(self):
        os.remove(os.path.join(self.build, "compile_commands.json"))
        code, _, err = self.run_check("")
        self.assertEqual(code, 2)
        self.assertIn("cannot read", err)


if __name__ == "__main__":
    unittest.main()
