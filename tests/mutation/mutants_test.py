#!/usr/bin/env python3
"""How mutants.py matches equivalent.txt against a tree that has moved on.

A small tree and list of its own: one entry whose line was re-indented and
given a trailing comment, one whose file was renamed into another folder,
one whose line is gone. --check-list must pass, saying which entry moved
where and which is stale; a run must refuse to start on the stale entry,
before it copies or builds anything.
"""
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

MUTANTS = Path(__file__).resolve().parent / "mutants.py"

# The tree as it is now.
TREE = {
    # Was at the top level, without the namespace, spaced as clang-format
    # spaces it and with no comment after `if (level > 64)`.
    "music/voice.cpp": """\
        namespace {
            int Clamp( int level ){
                //  Levels above   the top are held there.
                if (level > 64) // the top
                    level = 64;
                return level;
            }
        } // namespace
        """,
    # Was music/old_name.cpp.
    "music/small/renamed.cpp": """\
        int Step(int frames) {
            // One frame more than asked, never less than one.
            int step = frames + 1;
            return step;
        }
        """,
}

# The list as written against the tree before those changes. Each entry's
# first line is the number the tool names it by.
LIST = """\
    # Fixture list.

    file: music/voice.cpp
    above: int Clamp(int level) { | // Levels above the top are held there.
    before: if (level > 64)
    after: if (level >= 64)
    why: At 64 the clamp writes the 64 it found.

    file: music/old_name.cpp
    above: int Step(int frames) { | // One frame more than asked, never less than one.
    before: int step = frames + 1;
    after: int step = frames - 1;
    why: Stands for an entry whose file was renamed.

    file: music/voice.cpp
    above: if (level > 64) | level = 64;
    before: return level - 1;
    after: return level + 1;
    why: Stands for an entry whose line is gone.
    """
WHITESPACE_ENTRY, MOVED_ENTRY, STALE_ENTRY = 3, 9, 15


def make_tree(folder, listing):
    for name, text in TREE.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text))
    (folder / "equivalent.txt").write_text(textwrap.dedent(listing))


def run(folder, *arguments):
    return subprocess.run([sys.executable, str(MUTANTS), "--root", str(folder), "--equivalent",
                           str(folder / "equivalent.txt"), *arguments],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)


def lines_naming(output, entry):
    return [line for line in output.splitlines() if line.startswith(f"equivalent.txt:{entry}:")]


class CheckListTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="mutants-test-"))
        make_tree(self.folder, LIST)

    def tearDown(self):
        subprocess.run(["rm", "-rf", str(self.folder)], check=True)

    def test_check_list_passes_and_names_each_entry_that_needs_the_lead(self):
        result = run(self.folder, "--check-list")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Entry, what its line must say (None: no line at all, it matched in place).
        cases = [
            (WHITESPACE_ENTRY, None),
            (MOVED_ENTRY, "moved: music/old_name.cpp -> music/small/renamed.cpp"),
            (STALE_ENTRY, "STALE: music/voice.cpp: return level - 1;"),
        ]
        for entry, expected in cases:
            with self.subTest(entry=entry):
                named = lines_naming(result.stdout, entry)
                if expected is None:
                    self.assertEqual(named, [], result.stdout)
                else:
                    self.assertEqual(len(named), 1, result.stdout)
                    self.assertIn(expected, named[0])
        self.assertIn("1 entries match a change of their file, 1 moved, 1 stale", result.stdout)

    def test_without_the_stale_entry_nothing_is_stale(self):
        listing = textwrap.dedent(LIST)
        make_tree(self.folder, listing[: listing.index("file: music/voice.cpp\nabove: if (level")])
        result = run(self.folder, "--check-list")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("0 stale", result.stdout)
        self.assertNotIn("STALE", result.stdout)

    def test_a_run_refuses_a_stale_list_before_building(self):
        build = self.folder / "build-mutants"
        result = run(self.folder, "--build", str(build), "--workers", "1")
        self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(len(lines_naming(result.stderr, STALE_ENTRY)), 1, result.stderr)
        self.assertIn("1 stale entries", result.stderr)
        self.assertFalse(build.exists(), "the refused run made its build folder")

    def test_a_list_that_does_not_parse_fails_the_check(self):
        cases = [
            ("an entry without why", "file: music/voice.cpp\nabove: x\nbefore: y\nafter: z\n"),
            ("a line of no known field", "file: music/voice.cpp\nreason: none\n"),
            ("a why without before", "file: music/voice.cpp\nabove: x\nafter: z\nwhy: w\n"),
        ]
        for name, listing in cases:
            with self.subTest(name):
                make_tree(self.folder, listing)
                result = run(self.folder, "--check-list")
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn("equivalent.txt:", result.stderr)


if __name__ == "__main__":
    unittest.main()
