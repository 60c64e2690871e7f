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
from typing import Iterable, List, Union

from . import Pipeline

__all__ = ["IMAGE_SUFFIXES", "REPORT_FIELDS", "collect_files", "process_file", "map_files"]

IMAGE_SUFFIXES = (".tif", ".tiff", ".png", ".bmp", ".jpg", ".jpeg", ".pbm", ".pgm", ".ppm", ".pnm")

PathLike = Union[str, bytes, os.PathLike]

_local = threading.local()

# The fields of a page report, as the tool's JSON reports name them.
REPORT_FIELDS = ("file", "page", "page_count", "output", "status", "reason", "width", "height", "dpi", "dpi_source",
                 "preset", "profile", "skew", "horizontal", "vertical", "erased", "id", "score", "time_ms")
_PATH_FIELDS = ("file", "output", "profile")


def _text_path(path: PathLike) -> str:
    """A path as str: bytes and names that are no UTF-8 by surrogateescape, as os.fsdecode does."""
    return os.fsdecode(os.fspath(path))


def collect_files(inputs: Union[PathLike, Iterable[PathLike]], recursive: bool = False) -> List[tuple]:
    """(path, relative path) of every input file, in a stable order, as str.

    A directory gives its image files (by suffix, any case), sorted, with paths
    relative to it; with recursive=True its subdirectories' too. A file is taken
    as it is, under its own name. Paths may be str, bytes or os.PathLike; names
    that are no UTF-8 come as os.fsdecode gives them (os.fsencode gives their
    bytes back). A missing input raises FileNotFoundError.
    """
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    found = []
    for item in inputs:
        item = _text_path(item)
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


def _error_report(path: PathLike, reason: str) -> dict:
    report = dict.fromkeys(REPORT_FIELDS)
    report.update(file=_text_path(path), page=0, page_count=0, status="error", reason=reason, width=0, height=0,
                  dpi=0, horizontal=0, vertical=0, erased=0, id=-1, score=0.0, time_ms=0.0)
    return report


def process_file(path: PathLike, output: PathLike, options: dict, skip_existing: bool = False) -> List[dict]:
    """Cleans every page of one file into `output`; one report per page.

    Runs where it is called (on a worker under map_files), with this thread's
    Pipeline (see Pipeline.process_file for the reports and how outputs are
    written). Never raises for a bad file: it is reported.
    """
    try:
        pipeline = _worker_pipeline(options)
        os.makedirs(os.path.dirname(os.fspath(output)) or ".", exist_ok=True)
    except (OSError, ValueError) as e:
        return [_error_report(path, str(e))]
    return pipeline.process_file(path, output, skip_existing=skip_existing)


def _file_task(path: bytes, output: bytes, options: dict, skip_existing: bool) -> List[dict]:
    """process_file on a worker, its paths sent back as bytes: any file name survives the trip."""
    reports = process_file(path, output, options, skip_existing)
    for report in reports:
        for field in _PATH_FIELDS:
            if report[field] is not None:
                report[field] = os.fsencode(report[field])
    return reports


def _decoded(reports: List[dict]) -> List[dict]:
    for report in reports:
        for field in _PATH_FIELDS:
            if report[field] is not None:
                report[field] = os.fsdecode(report[field])
    return reports


def _check_client(client) -> None:
    if client is None:
        return
    if not all(callable(getattr(client, name, None)) for name in ("map", "submit")):
        raise TypeError(f"map_files needs a dask.distributed Client (or None to run here), got "
                        f"{type(client).__module__}.{type(client).__name__}: for a cluster object such as "
                        f"LocalCluster, pass Client(cluster)")


def _options_for_workers(options: dict) -> dict:
    """The options with their files named absolutely, as bytes, and the profile
    this process would read ($QUILLET_PROFILE included) named explicitly."""
    checked = Pipeline(**options)  # refuses bad options (and unreadable templates) at once
    out = dict(options)
    for field in ("templates", "profile"):
        value = checked.options[field]
        if value is not None:
            out[field] = os.fsencode(os.path.abspath(value))
    return out

def map_files(client, inputs, out_dir: PathLike, *, recursive: bool = False, suffix: str = ".tif",
              skip_existing: bool = False, **options) -> List[dict]:
    """Cleans every page of every input file, one task per file on `client`.

    client        a dask.distributed Client (Client(cluster) for a LocalCluster), or
                  None to run here, serially
    inputs        a file or directory, or a list of them (see collect_files); str,
                  bytes or os.PathLike, relative to this process's directory
    out_dir       where the cleaned files go, at the inputs' relative paths with
                  `suffix` (".tif" keeps every page in one file)
    skip_existing leave files whose output is already there (status "skipped")
    options       Pipeline keyword arguments (templates, preset, gray_type, deskew, ...,
                  profile keys such as MaxGap=20)

    Paths (inputs, out_dir, templates, profile) are made absolute here, before
    any task is sent, so workers find them wherever they run.

    Returns one report per page, dicts with the fields of the tool's JSON
    reports (REPORT_FIELDS: file, page, page_count, output, status, reason,
    width, height, dpi, dpi_source, preset, profile, skew, horizontal, vertical,
    erased, id, score, time_ms), in input order; file and output are absolute
    str paths (os.fsencode gives a name's bytes back). A file that failed as a
    whole gives one report with page 0. A task lost with its worker gives
    status "error". Bad options raise ValueError and a client that is none
    TypeError here, before any task is sent.
    """
    _check_client(client)
    options = _options_for_workers(options)
    files = collect_files(inputs, recursive)
    out_dir = os.path.abspath(_text_path(out_dir))
    outputs = [os.fsencode(os.path.join(out_dir, os.path.splitext(rel)[0] + suffix)) for _, rel in files]
    paths = [os.fsencode(os.path.abspath(path)) for path, _ in files]
    if client is None:
        per_file = [_decoded(_file_task(p, o, options, skip_existing)) for p, o in zip(paths, outputs)]
    else:
        futures = client.map(_file_task, paths, outputs, options=options, skip_existing=skip_existing, pure=False)
        per_file = []
        for path, future in zip(paths, futures):
            try:
                per_file.append(_decoded(future.result()))
            except Exception as e:  # a lost worker or task: reported with its file, the rest goes on
                per_file.append([_error_report(path, f"task failed: {e!r}")])
    return [report for reports in per_file for report in reports]
