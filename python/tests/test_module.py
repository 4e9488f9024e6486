"""The Python module against the library's table of cases (whose results
the C API test checks against the dialogue itself), and its arrays and
Series against its own one-value calls."""

import os
import unittest

import numpy as np

import dmsconv

CASES = os.environ.get("DMSCONV_LIBRARY_CASES",
                       os.path.join(os.path.dirname(__file__), "..", "..", "tests", "library", "cases.tsv"))


def read_cases():
    cases = []
    with open(CASES, encoding="utf-8", newline="\n") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            kind, text, _dialogue, result = line.split("\t")
            cases.append((number, kind, text, result))
    return cases


def bits(values):
    return np.asarray(values, dtype=np.float32).view(np.uint32)


class TableCases(unittest.TestCase):
    def result_of(self, call, *arguments, engine):
        try:
            value = call(*arguments, engine=engine)
        except dmsconv.Refused as refusal:
            return "-" if refusal.status == dmsconv._dmsconv.EMPTY else "!" + refusal.message
        self.assertIsInstance(value, np.float32)
        return dmsconv.format(value, engine=engine)

    def test_every_row_on_every_engine(self):
        cases = read_cases()
        self.assertGreater(len(cases), 30)
        for engine in dmsconv.engines():
            for number, kind, text, result in cases:
                with self.subTest(line=number, kind=kind, text=text, engine=engine):
                    if kind == "entry":
                        got = self.result_of(dmsconv.entry, text, engine=engine)
                    elif kind == "degrees":
                        got = self.result_of(dmsconv.degrees, *text.split("|"), engine=engine)
                    elif kind == "pair":
                        try:
                            got = " ".join(dmsconv.format(v, engine=engine) for v in dmsconv.angle_pair(text, engine))
                        except dmsconv.Refused as refusal:
                            got = "!" + refusal.message
                    else:
                        got = self.result_of(dmsconv.angle, text, engine=engine)
                    self.assertEqual(got, result)

    def test_the_angle_rows_as_one_array_of_each_kind(self):
        rows = [(text, result) for _, kind, text, result in read_cases() if kind == "angle"]
        texts = [text for text, _ in rows]
        expected_refusals = [(i, result[1:]) for i, (_, result) in enumerate(rows) if result.startswith("!")]
        for name, array in [("str", np.array(texts)), ("object", np.array(texts, dtype=object)),
                            ("bytes", np.array([t.encode("utf-8") for t in texts])), ("list", texts)]:
            with self.subTest(array=name):
                values, refusals = dmsconv.angles(array)
                self.assertEqual(values.dtype, np.float32)
                self.assertEqual(refusals, expected_refusals)
                for value, (text, result) in zip(values, rows):
                    if result.startswith("!") or result == "-":
                        self.assertTrue(np.isnan(value), text)
                    else:
                        self.assertEqual(dmsconv.format(value), result, text)
                        self.assertEqual(bits(value), bits(dmsconv.angle(text)), text)


class Arrays(unittest.TestCase):
    def test_a_large_array_is_its_elements_one_by_one_on_both_engines(self):
        rng = np.random.default_rng(7)
        forms = ["{} {} {}", "{}:{}:{}", "{}°{}'{}\"", "{},{}x,{}", "{}E39 {} {}", "  {} ;{} ", "{} {} {} 1"]
        texts = [forms[rng.integers(len(forms))].format(rng.integers(400), rng.integers(60), rng.integers(60000) / 1000)
                 for _ in range(5000)]
        for engine in dmsconv.engines():
            values, refusals = dmsconv.angles(np.array(texts), engine=engine)
            one_by_one = []
            for text in texts:
                try:
                    one_by_one.append(dmsconv.angle(text, engine=engine))
                except dmsconv.Refused:
                    one_by_one.append(np.float32("nan"))
            np.testing.assert_array_equal(bits(values), bits(one_by_one))
            self.assertGreater(len(refusals), 100)
            self.assertTrue(all(np.isnan(values[p]) for p, _ in refusals))

    def test_the_digits_of_an_array_are_its_values_one_by_one(self):
        values = np.array([45.50834, -11.5, 0.0015, 1e10, np.nan, 1.175494e-38, 0], dtype=np.float32)
        texts = dmsconv.formats(values.reshape(7, 1))
        self.assertEqual(texts.shape, (7, 1))
        self.assertEqual([t for t in texts[:, 0]],
                         [dmsconv.format(v) if not np.isnan(v) else "" for v in values])
        import pandas as pd

        shown = dmsconv.formats(pd.Series(values, index=range(10, 17), name="lat"))
        self.assertEqual((list(shown.index), shown.name, shown[14], shown[10]), (list(range(10, 17)), "lat", "", "45.50834"))

    def test_shapes_widths_and_byte_orders(self):
        grid = np.array([["45 30 30", "1 2 3 4"], ["", "10"]])
        values, refusals = dmsconv.angles(grid)
        self.assertEqual(values.shape, (2, 2))
        self.assertEqual(refusals, [(1, "more than three fields for one angle")])
        self.assertEqual(dmsconv.format(values[0, 0]), "45.50834")
        self.assertTrue(np.isnan(values[1, 0]))
        # A column taken from a table (not contiguous), and big-endian str.
        values, _ = dmsconv.angles(grid[:, 1])
        self.assertEqual(dmsconv.format(values[1]), "10")
        swapped = np.array(["45 30 30"]).astype(">U8")
        self.assertEqual(dmsconv.format(dmsconv.angles(swapped).values[0]), "45.50834")
        # Text past the reading's limits is refused, not cut.
        values, refusals = dmsconv.angles(np.array(["1" * 300, "4\x005", b"1\xfe2"], dtype=object))
        self.assertEqual(refusals, [(0, "longer than the 255 characters an entry holds"), (1, "control character"),
                                    (2, "a byte the dialogue takes as a key, not as text")])
        self.assertEqual(dmsconv.angles(np.array([], dtype=str)).values.shape, (0,))
        # Wide elements convert in short runs: the widest here is 10^6 characters.
        wide = np.array(["45 30 30", " " * 999_990 + "10"] * 20)
        values, refusals = dmsconv.angles(wide)
        self.assertEqual((refusals, dmsconv.format(values[0]), dmsconv.format(values[-1])), ([], "45.50834", "10"))

    def test_what_is_not_text(self):
        values, refusals = dmsconv.angles(np.array(["45", None, float("nan"), 7, b"30"], dtype=object))
        self.assertEqual(refusals, [(3, "not a string")])
        self.assertEqual([dmsconv.format(v) if not np.isnan(v) else None for v in values],
                         ["45", None, None, None, "30"])
        with self.assertRaises(TypeError):
            dmsconv.angles(np.array([1.5, 2.5]))
        with self.assertRaises(ValueError):
            dmsconv.angles(np.array(["1"]), engine="abacus")


class PandasSeries(unittest.TestCase):
    def test_a_series_gives_a_series_with_its_index_and_name(self):
        import pandas as pd

        cells = pd.Series(["40 26 46", "12abc", None, "79:58:56", pd.NA], index=[10, 20, 30, 40, 50],
                          name="lat", dtype="string")
        values, refusals = dmsconv.angles(cells)
        self.assertIsInstance(values, pd.Series)
        self.assertEqual(list(values.index), [10, 20, 30, 40, 50])
        self.assertEqual(values.name, "lat")
        self.assertEqual(values.dtype, np.float32)
        self.assertEqual(refusals, [(1, "Redo from start")])
        self.assertEqual(dmsconv.format(values[10]), "40.44611")
        self.assertEqual(dmsconv.format(values[40]), "79.98222")
        self.assertTrue(values[[20, 30, 50]].isna().all())


class OneValue(unittest.TestCase):
    def test_calls_and_refusals(self):
        self.assertEqual(dmsconv.format(dmsconv.degrees("215", "32", "53")), "215.548")
        self.assertEqual(dmsconv.formula(215, 32, 53), dmsconv.degrees("215", "32", "53"))
        self.assertEqual(dmsconv.format(0.0015), ".0015")
        with self.assertRaises(dmsconv.Refused) as refused:
            dmsconv.entry("1e39")
        self.assertEqual((refused.exception.message, refused.exception.status), ("Overflow", 6))
        with self.assertRaises(dmsconv.Refused):
            dmsconv.formula(3.4e38, 1e38, 0)
        with self.assertRaises(dmsconv.Refused):
            dmsconv.angle("   ")
        with self.assertRaises(dmsconv.Refused):
            dmsconv.degrees("1\x002", "0", "0")
        with self.assertRaises(TypeError):
            dmsconv.entry(45)
        self.assertIn("software", dmsconv.engines())


if __name__ == "__main__":
    unittest.main()
