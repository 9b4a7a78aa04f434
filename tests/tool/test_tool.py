#!/usr/bin/env python3
"""Tests of the vellix command-line tool.

What the tool writes is compared with the `reference` program, which parses
the whole input in one library call and renders it: so these tests check the
tool's own work (options, reading in blocks, joining files, writing, errors)
and leave the renderers to their own tests. A few absolute markers guard
against both going wrong the same way.

Run with VELLIX_TOOL and VELLIX_REFERENCE set to the two programs.
"""
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL = os.environ.get("VELLIX_TOOL", "vellix")
REFERENCE = os.environ.get("VELLIX_REFERENCE", "reference")

USAGE_HINT = b"Try 'vellix --help' for more information.\n"

SAMPLE = (b"# Title\n\nSome *emphasis* and `code`,\n"
          b"a [link](http://example.com \"t\") -- \"quoted\"...\n\n"
          b"- one\n- two\n\n> quoted\n\n```c\nint x;\n```\n\n<div>raw</div>\n")

FORMAT_MARKERS = {
    "html": b"<h1>Title</h1>",
    "xml": b"<!DOCTYPE document SYSTEM \"CommonMark.dtd\">",
    "commonmark": b"# Title",
    "latex": b"\\section{Title}",
    "man": b".SH\nTitle",
}
EXTENSIONS = {"html": "html", "xml": "xml", "commonmark": "md", "latex": "tex", "man": "man"}

# flag, option bit, format, input, text that only the flag brings.
FLAGS = [
    ("--sourcepos", 2, "html", b"para\n", b'<p data-sourcepos="1:1-1:4">'),
    ("--soft-to-hard", 4, "html", b"a\nb\n", b"<br />"),
    ("--soft-to-space", 16, "html", b"a\nb\n", b"<p>a b</p>"),
    ("--smart-punct", 1024, "html", b'"hi" -- ok...\n', "\u201chi\u201d \u2013 ok\u2026".encode()),
    ("--check-utf8", 512, "html", b"a\xffb\n", b"a\xef\xbf\xbdb"),
    ("--allow-unsafe", 131072, "html", b"<div>x</div>\n\n[a](javascript:go)\n",
     b'<div>x</div>\n<p><a href="javascript:go">'),
    ("--tables", 1 << 20, "html", b"\na|b\n-|-\n", b"<th>a</th>"),
    ("--tasklists", 1 << 22, "html", b"\n- [x] done\n", b'checked="" disabled=""'),
    ("--autolinks", 1 << 23, "html", b"\nsee www.example.com\n",
     b'<a href="http://www.example.com">'),
    ("--footnotes", 1 << 24, "xml", b"\nn[^1]\n\n[^1]: note\n", b"<footnote_definition"),
]

# Bits whose effect shows only with other input or other flags, so they are
# checked on their own below: front matter only at the start of a document,
# the tag filter only with --allow-unsafe, and the set of them all.
GROUPED_FLAGS = [
    ("--front-matter", 1 << 26, "xml", b"---\na: 1\n---\n", b"<front_matter"),
    ("--tagfilter", (1 << 27) | 131072, "html", b"<style>x</style>\n", b"&lt;style>"),
    ("--gfm", 0xBF << 20, "html", b"a|b\n-|-\n\n- [ ] t\n", b"<th>a</th>"),
]

LONG_PARAGRAPH = b" ".join([b"word%d" % i for i in range(60)]) + b"\n"


def run(args, stdin=b"", **kw):
    """Runs the tool; stdin None gives it an empty standard input."""
    kw.setdefault("timeout", 120)
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    if stdin is None:
        return subprocess.run([TOOL] + args, stdin=subprocess.DEVNULL, **kw)
    return subprocess.run([TOOL] + args, input=stdin, **kw)


def reference(text, fmt="html", options=0, width=0):
    done = subprocess.run([REFERENCE, fmt, str(options), str(width)], input=text,
                          capture_output=True, check=True, timeout=120)
    return done.stdout


class ToolCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="vellix-tool-")
        self.dir = self._tmp.name

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        p = self.path(name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def assertSucceeded(self, done):
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        self.assertEqual(done.stderr, b"")

    def assertFailed(self, done, status, message):
        """Exit status and the exact diagnostic; nothing on standard output."""
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertEqual(done.stderr, message)
        self.assertEqual(done.stdout, b"")

    def assertNoTemporaries(self, directory):
        left = [n for n in os.listdir(directory) if n.startswith(".")]
        self.assertEqual(left, [], "temporary files left behind")


class Formats(ToolCase):
    def test_each_format_matches_the_library(self):
        for fmt, marker in FORMAT_MARKERS.items():
            with self.subTest(fmt=fmt):
                done = run(["-t", fmt], SAMPLE)
                self.assertSucceeded(done)
                self.assertEqual(done.stdout, reference(SAMPLE, fmt))
                self.assertIn(marker, done.stdout)

    def test_html_is_the_default_and_raw_html_is_suppressed(self):
        done = run([], SAMPLE)
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, reference(SAMPLE, "html"))
        self.assertIn(b"<!-- raw HTML omitted -->", done.stdout)
        self.assertNotIn(b"<div>raw</div>", done.stdout)

    def test_ways_of_giving_the_format(self):
        expected = reference(SAMPLE, "latex")
        for args in (["-t", "latex"], ["-tlatex"], ["--to", "latex"], ["--to=latex"],
                     ["-t", "tex"]):
            with self.subTest(args=args):
                self.assertEqual(run(args, SAMPLE).stdout, expected)
        self.assertEqual(run(["-t", "md"], SAMPLE).stdout, reference(SAMPLE, "commonmark"))


class Flags(ToolCase):
    def test_each_flag_sets_its_bit(self):
        for flag, bit, fmt, text, marker in FLAGS:
            with self.subTest(flag=flag):
                done = run([flag, "-t", fmt], text)
                self.assertSucceeded(done)
                self.assertEqual(done.stdout, reference(text, fmt, bit))
                self.assertIn(marker, done.stdout)
                self.assertNotIn(marker, run(["-t", fmt], text).stdout)

    def test_extension_flags_that_need_their_own_input(self):
        for flag, bits, fmt, text, marker in GROUPED_FLAGS:
            with self.subTest(flag=flag):
                args = [flag, "-t", fmt] + (["--allow-unsafe"] if bits & 131072 else [])
                done = run(args, text)
                self.assertSucceeded(done)
                self.assertEqual(done.stdout, reference(text, fmt, bits))
                self.assertIn(marker, done.stdout)
                self.assertNotIn(marker, run(args[1:], text).stdout)

    def test_all_flags_reach_parser_and_renderer_of_every_format(self):
        # The two soft-break flags cannot be combined: each goes with the rest.
        text = SAMPLE + b"".join(t for _, _, _, t, _ in FLAGS)
        for left_out in ("--soft-to-space", "--soft-to-hard"):
            flags = [(f, bit) for f, bit, _, _, _ in FLAGS if f != left_out]
            for fmt in FORMAT_MARKERS:
                with self.subTest(fmt=fmt, left_out=left_out):
                    done = run([f for f, _ in flags] + ["-t", fmt], text)
                    self.assertSucceeded(done)
                    self.assertEqual(done.stdout,
                                     reference(text, fmt, sum(bit for _, bit in flags)))

    def test_width_wraps_the_wrapping_formats_only(self):
        for fmt in ("commonmark", "latex", "man"):
            with self.subTest(fmt=fmt):
                for args in (["-w", "20"], ["--width", "20"], ["--width=20"], ["-w20"]):
                    done = run(args + ["-t", fmt], LONG_PARAGRAPH)
                    self.assertSucceeded(done)
                    self.assertEqual(done.stdout, reference(LONG_PARAGRAPH, fmt, 0, 20))
                self.assertNotEqual(done.stdout, reference(LONG_PARAGRAPH, fmt, 0, 0))
        lines = run(["-w", "20", "-t", "commonmark"], LONG_PARAGRAPH).stdout.splitlines()
        self.assertGreater(len(lines), 10)
        self.assertTrue(all(len(line) <= 20 for line in lines), lines)
        for fmt in ("html", "xml"):
            self.assertEqual(run(["-w", "20", "-t", fmt], LONG_PARAGRAPH).stdout,
                             reference(LONG_PARAGRAPH, fmt))


class Inputs(ToolCase):
    def test_standard_input_with_no_file_or_dash(self):
        expected = reference(SAMPLE)
        self.assertEqual(run([], SAMPLE).stdout, expected)
        self.assertEqual(run(["-"], SAMPLE).stdout, expected)

    def test_files_are_read_in_order_as_one_document(self):
        # Blocks and references span files that end with a line break.
        parts = [b"[ref]: /url\n\nfirst\n", b"line [ref]\n\n- item\n", b"- more\n"]
        names = [self.write("p%d.md" % i, p) for i, p in enumerate(parts)]
        done = run(names)
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, reference(b"".join(parts)))
        self.assertIn(b'first\nline <a href="/url">ref</a>', done.stdout)

    def test_a_file_without_a_final_line_break_does_not_run_into_the_next(self):
        # (parts, the one document they make). A blank line follows a file
        # whose last line had no line break; other files join as they are.
        cases = [
            ([b"The end.", b"# Chapter 2\n"], b"The end.\n\n# Chapter 2\n"),
            ([b"one", b"two"], b"one\n\ntwo"),
            ([b"- a", b"- b\n"], b"- a\n\n- b\n"),
            ([b"crlf\r\n", b"next\n"], b"crlf\r\nnext\n"),
            ([b"cr\r", b"next\n"], b"cr\rnext\n"),
            ([b"", b"x", b"", b"y\n"], b"x\n\ny\n"),
        ]
        for parts, joined in cases:
            with self.subTest(parts=parts):
                names = [self.write("j%d.md" % i, p) for i, p in enumerate(parts)]
                done = run(names)
                self.assertSucceeded(done)
                self.assertEqual(done.stdout, reference(joined))
        done = run([self.write("end.md", b"The end."), "-"], b"# Chapter 2\n")
        self.assertEqual(done.stdout, b"<p>The end.</p>\n<h1>Chapter 2</h1>\n")

    def test_standard_input_among_files(self):
        a = self.write("a.md", b"start\n")
        b = self.write("b.md", b"end\n")
        done = run([a, "-", b], b"middle\n\n")
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, reference(b"start\nmiddle\n\nend\n"))

    def test_input_larger_than_a_block_parses_as_one_piece(self):
        # CR LF pairs and multi-byte characters land on every offset, so the
        # block boundaries of the tool's reads cut through them somewhere.
        lines = []
        for i in range(12000):
            lines.append(("line %d caf\u00e9 \u2603 *x*" % i).encode() + (b"\r\n" if i % 3 else b"\n"))
            if i % 50 == 0:
                lines.append(b"\r\n")
        text = b"".join(lines)
        self.assertGreater(len(text), 3 * 65536)
        done = run(["--sourcepos", self.write("big.md", text)])
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, reference(text, "html", 2))

    def test_double_dash_ends_the_options(self):
        self.write("-t.md", b"*dash*\n")
        done = run(["--", "-t.md"], cwd=self.dir)
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, reference(b"*dash*\n"))


class Output(ToolCase):
    def test_output_file_holds_what_standard_output_would(self):
        src = self.write("in.md", SAMPLE)
        done = run(["-t", "xml", "-o", self.path("out.xml"), src])
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(self.read("out.xml"), reference(SAMPLE, "xml"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.md", "out.xml"])

        # HTML and XML go to the file in pieces as they are made: many here.
        big = self.write("big.md", LONG_PARAGRAPH * 5000)
        for fmt in ("html", "xml"):
            done = run(["-t", fmt, "-o", self.path("big." + fmt), big])
            self.assertSucceeded(done)
            self.assertEqual(self.read("big." + fmt), reference(LONG_PARAGRAPH * 5000, fmt))
        self.assertNoTemporaries(self.dir)

    def test_new_file_mode_follows_umask_and_replaced_file_keeps_its_mode(self):
        src = self.write("in.md", SAMPLE)
        done = run(["-o", self.path("new.html"), src], preexec_fn=lambda: os.umask(0o027))
        self.assertSucceeded(done)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("new.html")).st_mode), 0o640)
        old = self.write("old.html", b"old")
        os.chmod(old, 0o600)
        self.assertSucceeded(run(["-o", old, src]))
        self.assertEqual(stat.S_IMODE(os.stat(old).st_mode), 0o600)
        self.assertEqual(self.read("old.html"), reference(SAMPLE))

    def test_symbolic_link_stays_and_its_target_is_replaced(self):
        src = self.write("in.md", SAMPLE)
        self.write("real.html", b"old")
        os.symlink("real.html", self.path("link.html"))
        self.assertSucceeded(run(["-o", self.path("link.html"), src]))
        self.assertTrue(os.path.islink(self.path("link.html")))
        self.assertEqual(self.read("real.html"), reference(SAMPLE))
        self.assertNoTemporaries(self.dir)

    def test_dash_is_standard_output(self):
        done = run(["-o", "-", "-t", "xml"], SAMPLE, cwd=self.dir)
        self.assertSucceeded(done)
        self.assertEqual(done.stdout, reference(SAMPLE, "xml"))
        self.assertEqual(os.listdir(self.dir), [])

    def test_dangling_symbolic_links_are_written_through(self):
        # A link to a file yet to be made, and a chain of two ending in one.
        src = self.write("in.md", SAMPLE)
        os.mkdir(self.path("sub"))
        os.symlink("sub/new.html", self.path("link.html"))
        os.symlink("link.html", self.path("chain.html"))
        for name in ("link.html", "chain.html"):
            with self.subTest(name=name):
                if os.path.exists(self.path("sub", "new.html")):
                    os.unlink(self.path("sub", "new.html"))
                self.assertSucceeded(run(["-o", self.path(name), src]))
                self.assertTrue(os.path.islink(self.path(name)))
                self.assertEqual(self.read("sub/new.html"), reference(SAMPLE))
        os.symlink("loop.html", self.path("loop.html"))
        done = run(["-o", self.path("loop.html"), src])
        self.assertFailed(done, 1, b"vellix: %s: Too many levels of symbolic links\n"
                          % self.path("loop.html").encode())
        self.assertNoTemporaries(self.dir)
        self.assertNoTemporaries(self.path("sub"))

    def test_a_file_with_several_names_is_rewritten_in_place(self):
        src = self.write("in.md", SAMPLE)
        self.write("one.html", b"old text " * 100)
        os.link(self.path("one.html"), self.path("two.html"))
        self.assertSucceeded(run(["-o", self.path("one.html"), src]))
        self.assertEqual(self.read("two.html"), reference(SAMPLE))
        self.assertEqual(os.stat(self.path("one.html")).st_ino,
                         os.stat(self.path("two.html")).st_ino)
        self.assertNoTemporaries(self.dir)

        # A failed write puts the old text back.
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))

        big = self.write("big.md", b"paragraph\n\n" * 5000)
        done = run(["-o", self.path("two.html"), big], preexec_fn=limit)
        self.assertFailed(done, 1, b"vellix: %s: File too large\n" % self.path("two.html").encode())
        self.assertEqual(self.read("one.html"), reference(SAMPLE))

    def test_output_may_replace_its_own_input(self):
        src = self.write("doc.md", b"Title\n=====\n\n*  item\n")
        self.assertSucceeded(run(["-t", "commonmark", "-o", src, src]))
        self.assertEqual(self.read("doc.md"), reference(b"Title\n=====\n\n*  item\n", "commonmark"))

    def test_unreadable_input_leaves_the_output_untouched(self):
        target = self.write("out.html", b"old")
        done = run(["-o", target, self.write("ok.md", b"x\n"), self.path("missing.md")])
        self.assertFailed(done, 1, b"vellix: %s: No such file or directory\n" % self.path("missing.md").encode())
        self.assertEqual(self.read("out.html"), b"old")
        self.assertNoTemporaries(self.dir)

    def test_failed_write_leaves_the_output_untouched(self):
        # A file size limit makes the write fail part of the way through.
        target = self.write("out.html", b"old")
        src = self.write("in.md", b"paragraph\n\n" * 5000)

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        done = run(["-o", target, src], preexec_fn=limit)
        self.assertFailed(done, 1, b"vellix: %s: File too large\n" % target.encode())
        self.assertEqual(self.read("out.html"), b"old")
        self.assertNoTemporaries(self.dir)

    def test_unwritable_destinations(self):
        os.mkdir(self.path("sub"))
        cases = [
            (self.path("nodir", "out.html"), b"No such file or directory"),
            (self.path("sub"), b"Is a directory"),
            ("/dev/full", b"No space left on device"),
        ]
        for target, reason in cases:
            with self.subTest(target=target):
                done = run(["-o", target], SAMPLE)
                self.assertFailed(done, 1, b"vellix: %s: %s\n" % (target.encode(), reason))
        self.assertEqual(os.listdir(self.path("sub")), [])
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))

    def test_devices_are_written_in_place(self):
        self.assertSucceeded(run(["-o", "/dev/null"], SAMPLE))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))


class Batch(ToolCase):
    def make_inputs(self):
        texts = {"a.md": b"# A\n\n\"smart\" -- text\n", "b.markdown": b"- b\n- c\n",
                 "noext": b"plain " * 40 + b"\n"}
        return texts, [self.write(os.path.join("src", n), t) for n, t in texts.items()]

    def test_each_input_becomes_its_own_file_in_every_format(self):
        texts, inputs = self.make_inputs()
        for fmt, ext in EXTENSIONS.items():
            with self.subTest(fmt=fmt):
                out = self.path("out-" + fmt)
                done = run(["-d", out, "-t", fmt, "--smart-punct", "-w", "30"] + inputs)
                self.assertSucceeded(done)
                self.assertEqual(done.stdout, b"")
                expected = {n.split(".")[0] + "." + ext: reference(t, fmt, 1024, 30)
                            for n, t in texts.items()}
                got = {n: self.read(os.path.join(out, n)) for n in os.listdir(out)}
                self.assertEqual(got, expected)

    def test_thread_counts_give_the_same_files(self):
        inputs = [self.write("in/f%02d.md" % i, b"# %d\n\n" % i + LONG_PARAGRAPH * (i + 1))
                  for i in range(40)]
        results = []
        for jobs in (["-j", "1"], ["-j", "7"], ["--jobs=64"], []):
            out = self.path("out%d" % len(results))
            self.assertSucceeded(run(["-d", out] + jobs + inputs))
            results.append({n: self.read(os.path.join(out, n)) for n in os.listdir(out)})
        self.assertEqual(len(results[0]), 40)
        self.assertEqual(results[0]["f07.html"], reference(b"# 7\n\n" + LONG_PARAGRAPH * 8))
        for r in results[1:]:
            self.assertEqual(r, results[0])

    def test_unreadable_input_fails_alone(self):
        _, inputs = self.make_inputs()
        missing = self.path("src", "missing.md")
        done = run(["-d", self.path("out"), missing] + inputs)
        self.assertFailed(done, 1, b"vellix: %s: No such file or directory\n" % missing.encode())
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["a.html", "b.html", "noext.html"])

    def test_the_tree_of_the_inputs_is_mirrored(self):
        tree = {"a/README.md": b"# A\n", "b/README.md": b"# B\n", "docs/top.md": b"top\n",
                "docs/guide/intro.md": b"intro\n", "docs/guide/deep/x.markdown": b"x\n",
                "docs/.hidden/h.md": b"hidden\n", "docs/notes.txt": b"notes\n"}
        for name, text in tree.items():
            self.write(name, text)
        os.symlink("..", self.path("docs", "guide", "up"))  # a cycle, not followed
        docs = {"top.html", "guide/intro.html", "guide/deep/x.html"}
        cases = [
            (["a/README.md", "b/README.md"], {"a/README.html", "b/README.html"}),
            (["docs"], docs),
            (["docs/", "a/README.md"], {"docs/" + n for n in docs} | {"a/README.html"}),
            (["docs/guide/intro.md"], {"intro.html"}),
            (["--base", ".", "docs/guide/intro.md"], {"docs/guide/intro.html"}),
            (["--base=docs", "docs/guide"], {"guide/intro.html", "guide/deep/x.html"}),
            (["./a/../a/README.md", self.path("b", "README.md")], {"a/README.html", "b/README.html"}),
            (["docs/notes.txt", "docs/top.md"], {"notes.html", "top.html"}),
        ]
        for i, (args, expected) in enumerate(cases):
            with self.subTest(args=args):
                out = "out%d/new/deeper" % i
                done = run(["-d", out] + args, cwd=self.dir)
                self.assertSucceeded(done)
                got = {os.path.relpath(os.path.join(d, f), self.path(out))
                       for d, _, files in os.walk(self.path(out)) for f in files}
                self.assertEqual(got, expected)
        self.assertEqual(self.read("out0/new/deeper/b/README.html"), reference(b"# B\n"))

        # Writing Markdown into the tree it reads: a second run must not take
        # the first one's results for inputs.
        for _ in range(2):
            self.assertSucceeded(run(["-t", "md", "-d", "docs/md", "docs"], cwd=self.dir))
        self.assertEqual(sorted(os.listdir(self.path("docs", "md"))), ["guide", "top.md"])

    def test_same_output_name_is_refused_before_anything_is_written(self):
        one = self.write("x/page.md", b"one\n")
        two = self.write("x/page.txt", b"two\n")
        out = self.path("out")
        done = run(["-d", out, one, two])
        self.assertFailed(done, 1, b"vellix: %s and %s would both be written to %s/page.html\n"
                          % (one.encode(), two.encode(), out.encode()))
        self.assertFalse(os.path.exists(out))

    def test_output_that_would_replace_an_input_is_refused(self):
        src = self.write("notes.md", b"Title\n=====\n")
        done = run(["-t", "commonmark", "-d", self.dir, src])
        self.assertFailed(done, 1, b"vellix: %s/notes.md: writing it would replace the input %s\n"
                          % (self.dir.encode(), src.encode()))
        self.assertEqual(self.read("notes.md"), b"Title\n=====\n")

    def test_output_directory_problems(self):
        _, inputs = self.make_inputs()
        plain = self.write("plain", b"")
        for out, bad in ((plain, plain), (os.path.join(plain, "sub"), plain)):
            with self.subTest(out=out):
                self.assertFailed(run(["-d", out] + inputs), 1,
                                  b"vellix: %s: Not a directory\n" % bad.encode())


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Real documents of this project, and one made of what LaTeX and man find
# hardest: lists and quotes nested past LaTeX's limits, characters the fonts
# lack, images that are not files, every special character of both.
REAL_DOCUMENTS = [os.path.join(ROOT, p) for p in
                  ("README.md", "CHANGELOG.md", "doc/vellix.1.md", "doc/vellix.3.md",
                   "tests/data/roundtrip_guide.md")]
AWKWARD = ("# Awkward \u2603 \u2192 \u65e5\u672c\n\n"
           "- a\n  - b\n    - c\n      - d\n        - e\n          - f\n            - g\n\n"
           "1. one\n   1. two\n      1. three\n         1. four\n            1. five\n"
           "               3. six\n\n"
           "> > > > > > > > deep quote\n> > > > > > > > - with a list\n"
           "> > > > > > > >   4. and more\n\n"
           "![alt](http://example.com/a_b%20c~d#x.png) ![local](missing.png)\n"
           "[link](#anchor) `code \u2603` \"quotes\" | < > \\ { } $ & # ^ _ ~ % 'x' -- ...\n\n"
           "```\nverbatim \u2603 \\ { } %\n```\n\n"
           ".TH not a request\n\n'also not\n\nemoji \U0001F600 and \ufffd.\n").encode()


class Standalone(ToolCase):
    def documents(self):
        docs = [(os.path.basename(p), p) for p in REAL_DOCUMENTS]
        return docs + [("awkward.md", self.write("awkward.md", AWKWARD))]

    def test_without_it_output_stays_the_fragment(self):
        for fmt in FORMAT_MARKERS:
            self.assertEqual(run(["-t", fmt], SAMPLE).stdout, reference(SAMPLE, fmt))

    def test_html_page_parses_and_holds_the_fragment(self):
        import html.parser

        class Page(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.doctype, self.charset, self.title, self.css = None, None, "", []
                self.open, self.in_title, self.mismatched = [], False, []

            def handle_decl(self, decl):
                self.doctype = decl

            def handle_starttag(self, tag, attrs):
                a = dict(attrs)
                if tag == "meta":
                    self.charset = a.get("charset")
                elif tag == "link":
                    self.css.append(a["href"])
                elif tag == "title":
                    self.in_title = True
                if tag not in ("meta", "link", "br", "hr", "img"):
                    self.open.append(tag)

            def handle_endtag(self, tag):
                self.in_title = self.in_title and tag != "title"
                if tag not in ("br", "hr", "img"):
                    opened = self.open.pop() if self.open else None
                    if opened != tag:
                        self.mismatched.append((opened, tag))

            def handle_data(self, data):
                if self.in_title:
                    self.title += data

        for name, path in self.documents():
            with self.subTest(name=name):
                done = run(["-s", "--css", "a.css", "--css", "b?x=1&y=\"2\"", path])
                self.assertSucceeded(done)
                fragment = run([path]).stdout
                self.assertTrue(done.stdout.endswith(b"<body>\n" + fragment + b"</body>\n</html>\n"))
                page = Page()
                page.feed(done.stdout.decode())
                page.close()
                self.assertEqual((page.doctype, page.charset), ("DOCTYPE html", "utf-8"))
                self.assertEqual(page.css, ["a.css", "b?x=1&y=\"2\""])
                self.assertEqual((page.open, page.mismatched), ([], []), "elements not nested")
                self.assertNotEqual(page.title, "")
                if shutil.which("xmllint"):
                    lint = subprocess.run(["xmllint", "--html", "--noout", "-"], input=done.stdout,
                                          capture_output=True)
                    self.assertEqual((lint.returncode, lint.stderr), (0, b""))

    def test_title_comes_from_the_option_the_first_heading_or_the_file(self):
        def title(args, text, name="notes.md"):
            page = run(["-s"] + args + [self.write(name, text)]).stdout
            return page[page.index(b"<title>") + 7:page.index(b"</title>")]
        self.assertEqual(title(["--title", "A & <B>"], b"# Heading\n"), b"A &amp; &lt;B&gt;")
        self.assertEqual(title([], b"Intro\n\n## The *real*   `title`\nline two\n"),
                         b"The real title")
        self.assertEqual(title([], b"Setext\nheading\n===\n"), b"Setext heading")
        self.assertEqual(title([], b"no heading\n", "dir.x/my.notes.md"), b"my.notes")
        page = run(["-s"], b"plain\n").stdout
        self.assertIn(b"<title>Untitled</title>", page)

    def test_latex_document_compiles(self):
        if not shutil.which("pdflatex"):
            self.skipTest("pdflatex is not installed (Debian: texlive-latex-base)")
        for name, path in self.documents():
            with self.subTest(name=name):
                tex = self.path(name + ".tex")
                self.assertSucceeded(run(["-s", "-t", "tex", "-w", "72", "-o", tex, path]))
                done = subprocess.run(["pdflatex", "-interaction=nonstopmode", "-halt-on-error",
                                       "-no-shell-escape", tex], cwd=self.dir,
                                      capture_output=True, timeout=300)
                log = done.stdout.decode(errors="replace")
                self.assertEqual(done.returncode, 0, log[log.find("\n!"):][:2000])
                self.assertGreater(os.path.getsize(self.path(name + ".pdf")), 1000)
        body = run(["-t", "latex"], SAMPLE).stdout
        doc = run(["-s", "-t", "latex"], SAMPLE).stdout
        self.assertTrue(doc.startswith(b"\\documentclass{article}\n"))
        self.assertTrue(doc.endswith(b"\\begin{document}\n" + body + b"\\end{document}\n"))

    def test_man_page_has_its_title_line_and_no_groff_warnings(self):
        have_groff = shutil.which("groff")
        for name, path in self.documents():
            with self.subTest(name=name):
                done = run(["-s", "-t", "man", path])
                self.assertSucceeded(done)
                self.assertTrue(done.stdout.startswith(b".TH "))
                if have_groff:
                    groff = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"],
                                           input=done.stdout, capture_output=True)
                    self.assertEqual((groff.returncode, groff.stderr), (0, b""))
        cases = [
            # args, input, the page's first lines
            ([], b"# tool - does \"things\"\n\nText.\n",
             b'.TH "tool" "1" ""\n.SH\nNAME\n.PP\ntool \\- does "things"\n.PP\nText.\n'),
            (["--title", 'T"\\', "--section", "3", "--date", "2026-12-22"], b"# NAME\n\nx - y\n",
             b'.TH "T\\(dq\\e" "3" "2026-12-22"\n.SH\nNAME\n.PP\nx \\- y\n'),
            ([], b"# NAME\n\nlib - a library\n", b'.TH "lib" "1" ""\n.SH\nNAME\n'),
            ([], b"## Not level one\n", b'.TH "page" "1" ""\n.SS\nNot level one\n'),
        ]
        for args, text, start in cases:
            with self.subTest(args=args, text=text):
                done = run(["-s", "-t", "man"] + args + [self.write("page.md", text)])
                self.assertSucceeded(done)
                self.assertEqual(done.stdout[:len(start)], start)

    def test_xml_is_already_whole_and_commonmark_has_no_wrapper(self):
        for fmt in ("xml", "commonmark"):
            self.assertEqual(run(["-s", "-t", fmt], SAMPLE).stdout, reference(SAMPLE, fmt))

    def test_batch_mode_makes_each_file_whole(self):
        src = self.write("src/one.md", b"No heading here.\n")
        self.assertSucceeded(run(["-s", "-d", self.path("out"), src]))
        self.assertIn(b"<title>one</title>", self.read("out/one.html"))


class Errors(ToolCase):
    def test_usage_errors(self):
        out = self.path("out")
        cases = [
            (["--bogus"], b"unknown option '--bogus'"),
            (["-x"], b"unknown option '-x'"),
            (["-hV"], b"unknown option '-hV'"),
            (["-t"], b"option '-t' needs an argument"),
            (["--to"], b"option '--to' needs an argument"),
            (["-o"], b"option '-o' needs an argument"),
            (["-t", "pdf"], b"unknown format 'pdf' (html, xml, commonmark or md, latex or tex, man)"),
            (["--width", "abc"], b"invalid number for --width: 'abc'"),
            (["-w", "-3"], b"invalid number for -w: '-3'"),
            (["-w", "99999999999"], b"invalid number for -w: '99999999999'"),
            (["-w", ""], b"invalid number for -w: ''"),
            (["-j", "0"], b"invalid number for -j: '0'"),
            (["--jobs=2x"], b"invalid number for --jobs: '2x'"),
            (["--smart-punct=yes"], b"option '--smart-punct' takes no argument"),
            (["-o", "x", "-d", out, "f.md"], b"-o and -d cannot be used together"),
            (["-d", out], b"batch mode (-d) needs input files"),
            (["-d", out, "-"], b"batch mode (-d) cannot read standard input"),
            (["--soft-to-hard", "--soft-to-space"],
             b"--soft-to-hard and --soft-to-space cannot be used together"),
            (["--base", ".", "f.md"], b"--base is for batch mode (-d)"),
            (["-d", out, "--base", "/nowhere", "/etc/hostname"],
             b"/etc/hostname is not under the base directory /nowhere"),
            (["--standalone=yes"], b"option '--standalone' takes no argument"),
            (["--css"], b"option '--css' needs an argument"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                done = run(args, SAMPLE, cwd=self.dir)
                self.assertFailed(done, 2, b"vellix: " + message + b"\n" + USAGE_HINT)
        self.assertEqual(os.listdir(self.dir), [], "a usage error wrote something")

    def test_read_errors(self):
        a = self.write("a.md", b"# fine\n")
        missing = self.path("missing.md")
        cases = [
            ([missing], None, b"%s: No such file or directory" % missing.encode()),
            ([a, missing], None, b"%s: No such file or directory" % missing.encode()),
            # A directory opens but cannot be read: ferror, not end of input.
            ([self.dir], None, b"%s: Is a directory" % self.dir.encode()),
            ([], lambda: os.close(0), b"standard input: Bad file descriptor"),
        ]
        for args, pre, message in cases:
            with self.subTest(args=args):
                done = run(args, None, preexec_fn=pre)
                self.assertFailed(done, 1, b"vellix: " + message + b"\n")

    def test_write_errors(self):
        # A document written out in many pieces still fails once, with one
        # message.
        for text in (SAMPLE, LONG_PARAGRAPH * 20000):
            with open("/dev/full", "wb") as full:
                done = run([], text, stdout=full)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr, b"vellix: standard output: No space left on device\n")

        # A reader that went away ends the tool as SIGPIPE would, quietly
        # (a shell reports 141); so does one of the help text.
        for args in ([], ["-o", "-"], ["--help"]):
            with self.subTest(args=args):
                r, w = os.pipe()
                os.close(r)
                try:
                    done = run(args, SAMPLE, stdout=w)
                finally:
                    os.close(w)
                self.assertEqual(done.returncode, -signal.SIGPIPE)
                self.assertEqual(done.stderr, b"")
        shell = subprocess.run(["bash", "-c", 'set -o pipefail; "$0" "$1" | head -c 1 >/dev/null; echo $?',
                                TOOL, self.write("big.md", LONG_PARAGRAPH * 20000)],
                               capture_output=True, timeout=120)
        self.assertEqual((shell.stdout, shell.stderr), (b"141\n", b""))

    def test_help_lists_every_option(self):
        for args in (["--help"], ["-h"]):
            done = run(args)
            self.assertSucceeded(done)
            self.assertTrue(done.stdout.startswith(b"Usage: vellix [OPTIONS] [FILE...]\n"))
        for option in [f for f, _, _, _, _ in FLAGS] + [
                "--to", "--output", "--output-dir", "--base", "--jobs", "--width", "--standalone",
                "--title", "--css", "--section", "--date", "--version"]:
            self.assertIn(option.encode(), done.stdout)
        with open("/dev/full", "wb") as full:
            done = run(["--help"], stdout=full)
        self.assertEqual(done.returncode, 1)

    def test_version_is_the_library_version(self):
        version = subprocess.run([REFERENCE, "--version"], capture_output=True).stdout
        for args in (["--version"], ["-V"]):
            done = run(args)
            self.assertSucceeded(done)
            self.assertEqual(done.stdout, b"vellix " + version)


if __name__ == "__main__":
    unittest.main()
