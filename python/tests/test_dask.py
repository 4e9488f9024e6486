"""The Dask example on a LocalCluster of 4 worker processes on the loopback
interface: the angle columns of a CSV converted through map_partitions give
the digits `dmsconv --batch --csv` gives for the same file."""

import csv
import os
import random
import subprocess
import sys
import tempfile
import time
import unittest

import dmsconv

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
sys.path.insert(0, EXAMPLES)
# The workers are processes of their own: they find the example's module
# (which map_partitions names) the same way.
os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [EXAMPLES, os.environ.get("PYTHONPATH")]))

import dask_angles  # noqa: E402

ROWS = 20000
FORMS = ["{} {} {}", "{}:{}:{}", "{}°{}'{}\"", "{} {}", "{}", "{}.{}", "{} {}x {}", "{}E39 {} {}", "", "  {} {} ",
         "{} {} {} S", "N{} {} {}", "{}d{}m{}sW", "-{} {} {} N"]


def angle_text(rng):
    return rng.choice(FORMS).format(rng.randrange(400), rng.randrange(60), rng.randrange(60000) / 1000)


def batch_table(binary, path, columns):
    """`dmsconv --batch --csv -f COLUMNS` on the file: the angle columns of
    its output (a refused cell is empty) and the number of refused cells."""
    run = subprocess.run([binary, "--batch", "--csv", "-f", ",".join(columns), path],
                         capture_output=True, timeout=60, check=False)
    rows = list(csv.DictReader(run.stdout.decode("utf-8").splitlines()))
    return {column: [row[column] for row in rows] for column in columns}, len(run.stderr.splitlines())


class DaskCluster(unittest.TestCase):
    def test_four_local_workers_give_the_batch_values(self):
        from distributed import Client

        binary = os.environ["DMSCONV_BINARY"]
        rng = random.Random(31)
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "sites.csv")
            columns = {"lat": [], "lon": []}
            with open(path, "w", newline="", encoding="utf-8") as table:
                writer = csv.writer(table)
                writer.writerow(["id", "lat", "name", "lon"])
                for n in range(ROWS):
                    lat, lon = angle_text(rng), angle_text(rng)
                    columns["lat"].append(lat)
                    columns["lon"].append(lon)
                    writer.writerow([n, lat, f"site {n}", lon])

            started = time.perf_counter()
            with dask_angles.local_cluster(4) as cluster, Client(cluster) as client:
                self.assertEqual(len(client.scheduler_info()["workers"]), 4)
                table = dask_angles.read_table(path, list(columns), blocksize=64 * 1024)
                self.assertGreaterEqual(table.npartitions, 4)
                converted = dask_angles.convert_table(table, list(columns))
                refusals = dask_angles.refusals_of_table(table, list(columns))
                converted, refusals = client.compute([converted, refusals], sync=True)
            print(f"\n4 workers, {table.npartitions} partitions, {ROWS} rows: {time.perf_counter() - started:.2f} s",
                  file=sys.stderr)
            expected, refused = batch_table(binary, path, list(columns))

        self.assertEqual(list(converted["id"]), list(range(ROWS)))
        self.assertEqual(list(converted["name"]), [f"site {n}" for n in range(ROWS)])
        self.assertGreater(refused, ROWS // 10)
        self.assertEqual(len(refusals), refused)
        for column, cells in columns.items():
            with self.subTest(column=column):
                got = list(dmsconv.formats(converted[column]))
                self.assertEqual(len(got), len(expected[column]))
                differing = [(n, cells[n], g, e) for n, (g, e) in enumerate(zip(got, expected[column])) if g != e]
                self.assertEqual(differing[:5], [])


if __name__ == "__main__":
    unittest.main()
