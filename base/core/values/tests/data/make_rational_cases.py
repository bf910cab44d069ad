#!/usr/bin/env python3
"""Writes rational_cases.txt: the expected results of CmRational's arithmetic, reduction and value
comparison, checked against Python's fractions module.

Each line: op a b c d n d' fn fd
  op      add, sub, mul, div (a/b op c/d), reduce (a/b; c, d unused), cmp (a/b against c/d)
  n d'    the expected CmRational (for cmp: the comparison result in n, 0 in d')
  fn fd   the value by fractions.Fraction in lowest terms with positive denominator, or "- -" when
          Python refuses it (a zero denominator)

CmRational keeps the sign where it is and accepts zero denominators, so its own result is computed by
the class's stated rules (cross-multiplication, then division by the gcd); wherever Fraction can
compute the value, the script asserts that the two agree in value and that the result is fully reduced.
"""
import math
import sys
from fractions import Fraction

VALUES = [
    (1, 2), (1, 3), (1, 4), (2, 4), (-2, 4), (2, -4), (-3, -6), (0, 5), (0, -3),
    (5, 1), (7, 12), (-7, 12), (12, 16), (100000, 3), (-99991, 7919), (1, 0), (-2, 0), (0, 0),
]


def reduced(n, d):
    g = math.gcd(n, d)  # Euclid on |n| and |d|; gcd(n, 0) = |n|, gcd(0, 0) = 0
    if g > 1:
        n, d = n // g, d // g  # exact divisions
    return n, d


def combine(op, a, b, c, d):
    if op == "add":
        return reduced(a + c, b) if b == d else reduced(a * d + c * b, b * d)
    if op == "sub":
        return reduced(a - c, b) if b == d else reduced(a * d - c * b, b * d)
    if op == "mul":
        return reduced(a * c, b * d)
    if op == "div":
        return reduced(a * d, b * c)
    raise ValueError(op)


def fraction_of(op, a, b, c, d):
    try:
        x, y = Fraction(a, b), Fraction(c, d)
        return {"add": x + y, "sub": x - y, "mul": x * y, "div": x / y}[op]
    except ZeroDivisionError:
        return None


def as_double(n, d):
    if d == 0:
        return math.nan if n == 0 else math.copysign(math.inf, n)
    return n / d


def compare(a, b, c, d):
    if a == c and b == d:
        return 0
    x, y = as_double(a, b), as_double(c, d)
    if x == y:
        return 0
    return 1 if x > y else -1


def main():
    lines = []
    for a, b in VALUES:
        n, d = reduced(a, b)
        f = Fraction(a, b) if b else None
        if f is not None:
            assert Fraction(n, d) == f and math.gcd(n, d) == 1
        lines.append(("reduce", a, b, 0, 0, n, d, f))
    for a, b in VALUES:
        for c, d in VALUES:
            for op in ("add", "sub", "mul", "div"):
                n, dd = combine(op, a, b, c, d)
                f = fraction_of(op, a, b, c, d)
                if f is not None:
                    assert dd != 0 and Fraction(n, dd) == f and math.gcd(n, dd) == 1, (op, a, b, c, d)
                lines.append((op, a, b, c, d, n, dd, f))
            result = compare(a, b, c, d)
            f = None
            if b and d:
                x, y = Fraction(a, b), Fraction(c, d)
                assert result == (x > y) - (x < y), (a, b, c, d)
                f = Fraction((x > y) - (x < y))
            lines.append(("cmp", a, b, c, d, result, 0, f))

    out = sys.stdout
    out.write("# op a b c d expectedNumerator expectedDenominator fractionNumerator fractionDenominator\n")
    out.write("# made by make_rational_cases.py\n")
    for op, a, b, c, d, n, dd, f in lines:
        tail = "- -" if f is None else f"{f.numerator} {f.denominator}"
        out.write(f"{op} {a} {b} {c} {d} {n} {dd} {tail}\n")


if __name__ == "__main__":
    main()
