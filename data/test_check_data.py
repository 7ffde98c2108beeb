#!/usr/bin/python3
"""Tests for check_data.py: each broken copy of the shipped files must be
refused with the file and line named, and the interpolation must be the
program's. Run: /usr/bin/python3 data/test_check_data.py"""
import math
import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_data  # noqa: E402

try:
    import xraylib
except ImportError:
    xraylib = None


def replace_line(n, new):
    """Mutation: line n (1-based) becomes `new`."""
    def apply(text):
        lines = text.split("\n")
        lines[n - 1] = new
        return "\n".join(lines)
    return apply


def edit_line(n, fn):
    def apply(text):
        lines = text.split("\n")
        lines[n - 1] = fn(lines[n - 1])
        return "\n".join(lines)
    return apply


def field(line, i, value):
    parts = line.split(", ")
    parts[i] = value
    return ", ".join(parts)


def copy_field(src, dst, i):
    """Mutation: field i of line dst takes the value on line src."""
    def apply(text):
        lines = text.split("\n")
        lines[dst - 1] = field(lines[dst - 1], i, lines[src - 1].split(", ")[i])
        return "\n".join(lines)
    return apply


def drop_icru_rows(first, last):
    """Removes energy rows first..last (1-based rows, not lines) and fixes N."""
    def apply(text):
        lines = text.split("\n")
        n = int(lines[0].split(", ")[0])
        del lines[first:last + 1]
        lines[0] = "%d, 45" % (n - (last - first + 1))
        return "\n".join(lines)
    return apply


class Shipped(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.restore()
        self.n = int(self.read("ICRU.dat").split(",")[0])

    def restore(self):
        for name in check_data.FILES:
            shutil.copy(os.path.join(HERE, name), self.tmp)
        shutil.copytree(os.path.join(HERE, check_data.SCENE_FOLDER), os.path.join(self.tmp, check_data.SCENE_FOLDER),
                        dirs_exist_ok=True)

    def read(self, name):
        with open(os.path.join(self.tmp, name), newline="") as f:
            return f.read()

    def mutate(self, name, fn):
        text = fn(self.read(name))
        with open(os.path.join(self.tmp, name), "w", newline="") as f:
            f.write(text)


class LayoutTest(Shipped):
    def test_shipped_files_pass(self):
        self.assertEqual(check_data.layout_problems(self.tmp)[1], [])

    def test_broken_copies_are_refused_at_the_right_place(self):
        n = self.n
        m = n + 2            # first momentum line
        last = n + 46        # last momentum line
        cases = [
            ("CRLF", "Copper.dat", lambda t: t.replace("\n", "\r\n"), "Copper.dat: has carriage"),
            ("no final newline", "Copper.dat", lambda t: t[:-1], "Copper.dat: the last line"),
            ("nan", "Aluminum.dat", edit_line(7, lambda s: field(s, 1, "nan")), "Aluminum.dat:7:"),
            ("comma without blank", "Aluminum.dat", edit_line(3, lambda s: s.replace(", ", ",")), "Aluminum.dat:3:"),
            ("localized decimal mark", "Tungsten.dat", edit_line(5, lambda s: s.replace(".", ",", 1)), "Tungsten.dat:5:"),
            ("299 rows", "Tungsten.dat", lambda t: t[:t.rindex("\n", 0, -1) + 1], "Tungsten.dat: 299 lines"),
            ("energy column off", "Tungsten.dat", edit_line(10, lambda s: field(s, 0, "5.5")), "Tungsten.dat:10:"),
            ("metal coefficient zero", "Copper.dat", edit_line(20, lambda s: field(s, 1, "0.0")), "Copper.dat:20:"),
            ("38 rows", "ICRU.dat", replace_line(1, "38, 45"), "ICRU.dat:1:"),
            ("fractional rows", "ICRU.dat", replace_line(1, "%d.5, 45" % n), "ICRU.dat:1:"),
            ("second header", "ICRU.dat", replace_line(1, "%d, 44" % n), "ICRU.dat:1:"),
            ("energies not rising", "ICRU.dat", edit_line(4, lambda s: field(s, 0, "0.0055")), "ICRU.dat:4:"),
            ("first energy above 5 keV", "ICRU.dat", drop_icru_rows(1, 1), "ICRU.dat:2:"),
            ("last energy 149.5 keV", "ICRU.dat", edit_line(n + 1, lambda s: field(s, 0, "0.1495")), "ICRU.dat:%d:" % (n + 1)),
            ("coefficient zero", "ICRU.dat", edit_line(5, lambda s: field(s, 3, "0")), "ICRU.dat:5:"),
            ("x starts above 0", "ICRU.dat", edit_line(m, lambda s: field(s, 0, "0.001")), "ICRU.dat:%d:" % m),
            ("x repeats", "ICRU.dat", copy_field(m + 2, m + 3, 0), "ICRU.dat:%d:" % (m + 3)),
            ("x ends below 10", "ICRU.dat", edit_line(last, lambda s: field(s, 0, "9.99")), "ICRU.dat:%d:" % last),
            ("cumulative starts above 0", "ICRU.dat", edit_line(m, lambda s: field(s, 1, "1E-9")), "ICRU.dat:%d:" % m),
            ("cumulative falls", "ICRU.dat", edit_line(m + 5, lambda s: field(s, 1, "1E-9")), "ICRU.dat:%d:" % (m + 5)),
            ("S ends below its peak", "ICRU.dat", edit_line(last, lambda s: field(s, 2, "0.5")), "ICRU.dat:%d:" % last),
            ("momentum row short", "ICRU.dat", lambda t: t[:t.rindex("\n", 0, -1) + 1], "ICRU.dat: %d lines" % (last - 1)),
            # A scene material's table: more rows allowed, two of one energy at an edge, never three.
            ("scene rows beyond 200", "materials/Water.dat", replace_line(1, "201, 45"), "materials/Water.dat:1:"),
            ("scene energy falls", "materials/Water.dat", edit_line(6, lambda s: field(s, 0, "0.005")),
             "materials/Water.dat:6:"),
            ("scene energy on three rows", "materials/Water.dat",
             lambda t: copy_field(3, 5, 0)(copy_field(3, 4, 0)(t)), "materials/Water.dat:5:"),
            ("scene coefficient zero", "materials/IodineBlood.dat", edit_line(9, lambda s: field(s, 2, "0")),
             "materials/IodineBlood.dat:9:"),
        ]
        for label, name, fn, where in cases:
            with self.subTest(label):
                self.restore()
                self.mutate(name, fn)
                problems = check_data.layout_problems(self.tmp)[1]
                self.assertTrue(any(p.startswith(os.path.join(self.tmp, where)) for p in problems),
                                "%s: %r" % (label, problems))


class InterpolationTest(unittest.TestCase):
    def test_matches_the_program_lookup(self):
        # A power law is reproduced exactly by log-log interpolation, on any
        # segment and past the last row; a bent curve shows which segment is used.
        table = [None, [5.0, 1.0, 2.0, 3.0], [20.0, 1 / 16, 2 / 4, 3 * 4], [80.0, 0.5, 0.5, 0.5]]
        cases = [
            (5.0, [1.0, 2.0, 3.0]),
            (10.0, [0.25, 1.0, 6.0]),
            (20.0, [1 / 16, 2 / 4, 12.0]),                  # a row's own energy gives the row
            (40.0, [8 ** 0.5 / 16, 0.5, 12 * 24 ** -0.5]),
            (160.0, [8 ** 1.5 / 16, 0.5, 12 * 24 ** -1.5]),  # past the last row: last segment
        ]
        for e, expected in cases:
            with self.subTest(e=e):
                got = check_data.program_interpolation(table, e)
                for g, x in zip(got, expected):
                    self.assertAlmostEqual(math.log(g), math.log(x), places=12)


@unittest.skipIf(xraylib is None, "xraylib not importable")
class AgainstXraylibTest(Shipped):
    def test_a_changed_number_is_named(self):
        self.mutate("Tungsten.dat", edit_line(140, lambda s: field(s, 1, "2.12977674E+02")))
        tables, _ = check_data.layout_problems(self.tmp)
        problems = check_data.regeneration_problems(tables, __import__("generate_data").generate)
        self.assertEqual(len(problems), 1, problems)
        self.assertTrue(problems[0].startswith("Tungsten.dat:140:"), problems)

    def test_too_few_rows_fail_the_one_percent_rule(self):
        self.mutate("ICRU.dat", drop_icru_rows(3, self.n - 4))
        tables, layout = check_data.layout_problems(self.tmp)
        self.assertEqual(layout, [])
        problems = check_data.interpolation_problems(tables["ICRU.dat"], xraylib, lambda s: None)
        self.assertTrue(problems)
        self.assertTrue(all(p.startswith("ICRU.dat: ") for p in problems))

    def test_shipped_table_passes(self):
        tables, _ = check_data.layout_problems(self.tmp)
        self.assertEqual(check_data.interpolation_problems(tables["ICRU.dat"], xraylib, lambda s: None), [])

    def test_a_scene_coefficient_off_by_a_tenth_of_a_percent_is_named(self):
        # Two rows of the same energy are an edge, whatever the rows around them.
        tables, layout = check_data.layout_problems(self.tmp)
        self.assertEqual(layout, [])
        generate_data = __import__("generate_data")
        self.assertEqual(check_data.scene_accuracy_problems(tables, generate_data, lambda s: None), [])
        line = tables["materials/Water.dat"][20]
        line[1] *= 1.01     # coherent, about a tenth of the total at that energy
        problems = check_data.scene_accuracy_problems(tables, generate_data, lambda s: None)
        self.assertTrue(problems)
        self.assertTrue(all(p.startswith("materials/Water.dat: attenuation at ") for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
