"""Cleaning many files at once, on a Dask ``distributed`` cluster or serially.

    from dask.distributed import Client
    import quillet.cluster

    client = Client("tcp://scheduler:8786")          # or Client(LocalCluster(...))
    reports = quillet.cluster.map_files(client, "/shared/scans", "/shared/clean",
                                        recursive=True, templates="/shared/forms.tpl")

One task per file. Each worker thread keeps its own Pipeline (its own engine and
template store) for the options it was given, so a worker loads the templates
once, not once per file. Every page of a file is cleaned and the pages are
written, in order, to one file under out_dir at the input's relative path
(default suffix .tif: 1-bit CCITT group 4; a one-page format such as .png
gives one file per page of a multi-page input, "name-p2.png" for the second). Outputs are written beside their
target and renamed into place, so an interrupted run leaves no partial file.
The result is one report (a dict) per page, in input order; a file that cannot
be read gives one report with page 0 and status "file error", and the others go on.
With client=None the same work runs here, one file after the other.

dask and distributed are needed only when a client is given.
"""

import os
import threading
from typing import Iterable, List, Optional, Union

from . import Pipeline

IMAGE_SUFFIXES = (".tif", ".tiff", ".png", ".bmp", ".jpg", ".jpeg", ".pbm", ".pgm", ".ppm", ".pnm")

PathLike = Union[str, os.PathLike]

_local = threading.local()


def collect_files(inputs: Union[PathLike, Iterable[PathLike]], recursive: bool = False) -> List[tuple]:
    """(path, relative path) of every input file, in a stable order.

    A directory gives its image files (by suffix, any case), sorted, with paths
    relative to it; with recursive=True its subdirectories' too. A file is taken
    as it is, under its own name. A missing input raises FileNotFoundError.
    """
    if isinstance(inputs, (str, os.PathLike)):
        inputs = [inputs]
    found = []
    for item in inputs:
        item = os.fspath(item)
        if os.path.isdir(item):
            for root, dirs, names in os.walk(item):
                dirs.sort()
                if not recursive:
                    dirs.clear()
                for name in sorted(names):
                    if name.lower().endswith(IMAGE_SUFFIXES):
                        path = os.path.join(root, name)
                        found.append((path, os.path.relpath(path, item)))
        elif os.path.exists(item):
            found.append((item, os.path.basename(item)))
        else:
            raise FileNotFoundError(2, "No such file or directory", item)
    return found


def _worker_pipeline(options: dict) -> Pipeline:
    """This thread's Pipeline for these options, made on first use."""
    cache = getattr(_local, "pipelines", None)
    if cache is None:
        cache = _local.pipelines = {}
    key = tuple(sorted((k, repr(v)) for k, v in options.items()))
    if key not in cache:
        cache[key] = Pipeline(**options)
    return cache[key]


def _error_report(path: str, reason: str) -> dict:
    return {"file": path, "page": 0, "page_count": 0, "output": None, "status": "error", "reason": reason}


def process_file(path: str, output: str, options: dict, skip_existing: bool = False) -> List[dict]:
    """Cleans every page of one file into `output`; one report per page.

    Runs where it is called (on a worker under map_files), with this thread's
    Pipeline (see Pipeline.process_file for the reports and how outputs are
    written). Never raises for a bad file: it is reported.
    """
    try:
        pipeline = _worker_pipeline(options)
        os.makedirs(os.path.dirname(output) or ".", exist_ok=True)
    except (OSError, ValueError) as e:
        return [_error_report(path, str(e))]
    return pipeline.process_file(path, output, skip_existing=skip_existing)


def map_files(client, inputs, out_dir: PathLike, *, recursive: bool = False, suffix: str = ".tif",
              skip_existing: bool = False, **options) -> List[dict]:
    """Cleans every page of every input file, one task per file on `client`.

    client        a dask.distributed Client, or None to run here, serially
    inputs        a file or directory, or a list of them (see collect_files)
    out_dir       where the cleaned files go, at the inputs' relative paths with
                  `suffix` (".tif" keeps every page in one file)
    skip_existing leave files whose output is already there (status "skipped")
    options       Pipeline keyword arguments (templates, preset, gray_type, deskew, ...,
                  profile keys such as MaxGap=20)

    Returns one report per page (file, page, page_count, output, status, reason,
    width, height, dpi, skew, horizontal, vertical, erased, best_id, best_score,
    time_ms), in input order; a file that failed as a whole gives one report with
    page 0. A task lost with its worker gives status "error".
    Bad options raise ValueError here, before any task is sent.
    """
    Pipeline(**options)  # refuses bad options (and unreadable templates) at once
    files = collect_files(inputs, recursive)
    out_dir = os.fspath(out_dir)
    outputs = [os.path.join(out_dir, os.path.splitext(rel)[0] + suffix) for _, rel in files]
    paths = [path for path, _ in files]
    if client is None:
        per_file = [process_file(p, o, options, skip_existing) for p, o in zip(paths, outputs)]
    else:
        futures = client.map(process_file, paths, outputs, options=options, skip_existing=skip_existing, pure=False)
        per_file = []
        for path, future in zip(paths, futures):
            try:
                per_file.append(future.result())
            except Exception as e:  # a lost worker or task: reported with its file, the rest goes on
                per_file.append([_error_report(path, f"task failed: {e!r}")])
    return [report for reports in per_file for report in reports]
