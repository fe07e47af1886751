"""Helpers of the programs that computed the tests' expected values.

Each oracle script under tests/<room>/ recomputes, independently of the
library, the constants that a test file holds, and checks them against that
file: numbers must appear there literally (as Python writes the shortest
repr of a double or of a float), texts must equal the C++ string constants
of the given names. Run the scripts with Debian's /usr/bin/python3 (numpy is
used by some of them); CI does not run them.
"""

import os
import re
import sys

_failures = []


def test_path(*parts):
    """Path of a file under tests/ (this file lives in tests/support/)."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), *parts)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def _unescape(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        nxt = body[i + 1]
        simple = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "r": "\r", "0": "\0"}
        if nxt in simple:
            out.append(simple[nxt])
            i += 2
        else:
            raise ValueError("unsupported escape \\" + nxt)
    return "".join(out)


def cxx_string(source, name):
    """The value of `name = "..." "..." ...;` (adjacent string literals only)."""
    m = re.search(r"\b" + re.escape(name) + r"\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;", source)
    if not m:
        raise KeyError(name)
    return "".join(_unescape(p) for p in re.findall(r"\"((?:[^\"\\]|\\.)*)\"", m.group(1)))


def expect(condition, what):
    if not condition:
        _failures.append(what)
        print("MISMATCH:", what)


def expect_literal(source, literal, what=""):
    """The number (or other text) literal must occur in the test source."""
    expect(literal in source, "%s: %s not in the test file" % (what, literal))


def expect_number(source, value, what="", places=None):
    """A double given to full precision (shortest repr), or rounded."""
    text = repr(float(value)) if places is None else ("%.*f" % (places, value))
    expect_literal(source, text, what)


def expect_text(actual, expected, what):
    if actual != expected:
        for i, (a, b) in enumerate(zip(actual, expected)):
            if a != b:
                print("first difference at %d: %r vs %r" % (i, actual[max(0, i - 40):i + 40],
                                                            expected[max(0, i - 40):i + 40]))
                break
    expect(actual == expected, what)


def finish(name):
    if _failures:
        print("%s: %d value(s) differ from the test file" % (name, len(_failures)))
        sys.exit(1)
    print("%s: every value agrees with the test file" % name)
