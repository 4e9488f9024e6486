#!/usr/bin/env python3
"""The angle columns of a CSV file to decimal degrees with Dask.

Each partition of the table goes to a worker, which converts its angle
columns with dmsconv.angles (in the C library, one call a column, the GIL
released); the other columns pass through. The values are float32, those
`dmsconv --batch` gives for the same cells; a refused cell is NaN, and its
row and message are reported.

    python3 dask_angles.py sites.csv lat lon                 # 4 local worker processes
    python3 dask_angles.py sites.csv lat lon --workers 8 --output out.csv
    python3 dask_angles.py 'data/*.csv' lat lon --scheduler tcp://10.0.0.5:8786

On one machine it starts a LocalCluster on the loopback interface; with
--scheduler it uses a running cluster of machines (docs/LIBRARY.md says how
to start one), each of which must have the module installed.
"""

import argparse
import sys
import time

import dask.dataframe as dd
import numpy as np
import pandas as pd

import dmsconv


def convert_partition(partition: pd.DataFrame, columns) -> pd.DataFrame:
    """One partition, its angle columns converted: what each worker runs."""
    converted = partition.copy()
    for column in columns:
        converted[column] = dmsconv.angles(partition[column]).values
    return converted


def digits_of_partition(partition: pd.DataFrame, columns) -> pd.DataFrame:
    """A converted partition with its angle columns as the dialogue's digits
    ("" where there is no value): the cells `dmsconv --batch` writes."""
    shown = partition.copy()
    for column in columns:
        shown[column] = dmsconv.formats(partition[column])
    return shown


def refusals_of_partition(partition: pd.DataFrame, columns, partition_info=None) -> pd.DataFrame:
    """The refused cells of one partition: the partition, the row in it
    (from 0), the column, the cell and the message."""
    number = partition_info["number"] if partition_info else -1
    rows = []
    for column in columns:
        cells = partition[column]
        for position, message in dmsconv.angles(cells).refusals:
            rows.append((number, position, column, cells.iloc[position], message))
    return pd.DataFrame(rows, columns=["partition", "row", "column", "cell", "message"])


def read_table(path: str, columns, blocksize="64MB") -> dd.DataFrame:
    """The CSV with its angle columns read as text (no number guessing), so
    every cell reaches the reading as it is written."""
    return dd.read_csv(path, dtype={column: "object" for column in columns}, blocksize=blocksize,
                       keep_default_na=False, na_values=[])


def convert_table(table: dd.DataFrame, columns) -> dd.DataFrame:
    meta = table._meta.copy()
    for column in columns:
        meta[column] = meta[column].astype(np.float32)
    return table.map_partitions(convert_partition, columns, meta=meta)


def refusals_of_table(table: dd.DataFrame, columns) -> dd.DataFrame:
    meta = pd.DataFrame({"partition": pd.Series(dtype="int64"), "row": pd.Series(dtype="int64"),
                         "column": pd.Series(dtype="object"),
                         "cell": pd.Series(dtype="object"), "message": pd.Series(dtype="object")})
    return table.map_partitions(refusals_of_partition, columns, meta=meta)


def local_cluster(workers: int):
    """A cluster of `workers` processes on this machine that listens on the
    loopback interface alone: the scheduler and the workers, and their HTTP
    servers (health and metrics, no dashboard) at free ports."""
    from distributed import LocalCluster

    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                        dashboard_address=None, scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                        worker_dashboard_address="127.0.0.1:0")


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("csv", help="the CSV file (or a glob of files)")
    parser.add_argument("columns", nargs="+", help="the columns that hold angles")
    parser.add_argument("--scheduler", help="a running Dask scheduler's address (default: a local cluster)")
    parser.add_argument("--workers", type=int, default=4, help="local worker processes (default 4)")
    parser.add_argument("--blocksize", default="64MB", help="bytes of CSV a partition (default 64MB)")
    parser.add_argument("--output", help="write the converted table here, the angles as the dialogue's digits "
                        "(default: its first rows on stdout)")
    options = parser.parse_args(argv)

    from distributed import Client

    started = time.perf_counter()
    if options.scheduler:
        cluster = None
        client = Client(options.scheduler)
    else:
        cluster = local_cluster(options.workers)
        client = Client(cluster)
    try:
        table = read_table(options.csv, options.columns, options.blocksize)
        converted = convert_table(table, options.columns)
        refusals = refusals_of_table(table, options.columns)
        if options.output:
            # Written by the workers with the dialogue's digits: one file a
            # partition where the name has a *, else one file.
            meta = converted._meta.astype({column: "object" for column in options.columns})
            shown = converted.map_partitions(digits_of_partition, options.columns, meta=meta)
            written = shown.to_csv(options.output, index=False, single_file="*" not in options.output,
                                       compute=False)
            refusals = client.compute(list(written) + [refusals], sync=True)[-1]
            rows = f"{options.output}:"
        else:
            converted, refusals = client.compute([converted, refusals], sync=True)
            print(converted.head(10).to_string(index=False))
            rows = f"{len(converted)} rows,"
        elapsed = time.perf_counter() - started
        for row in refusals.itertuples(index=False):
            print(f"dask_angles: partition {row.partition}, row {row.row}, {row.column} {row.cell!r}: {row.message}",
                  file=sys.stderr)
        print(f"dask_angles: {rows} {table.npartitions} partitions, "
              f"{len(client.scheduler_info()['workers'])} workers, {len(refusals)} refused cells, "
              f"{elapsed:.2f} s", file=sys.stderr)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
