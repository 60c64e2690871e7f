"""Quillet: find, erase and match the ruling lines of scanned forms.

Pages are numpy arrays: uint8 H x W gray (0 = black), uint8 H x W x 3 RGB, or
bool H x W black and white (True = black; a uint8 array of 0 and 1 with
``bw=True``). PIL images are taken as they are (modes "1", "L", "RGB").

    import quillet
    for page in quillet.read_pages("scan.tif"):
        result = quillet.process(page, templates="forms.tpl")
        print(result.skew, len(result.horizontal), result.best)
    quillet.write_pages("clean.tif", [quillet.erase(p) for p in quillet.read_pages("scan.tif")])

Profile keys of section [Parameters] are keyword arguments of the functions and
of Pipeline, by their names (quillet.profile_keys() lists them); they win over
the profile file and the preset:

    clean = quillet.erase(page, preset="ocr", MaxGap=25)

A Pipeline keeps its options and template store for page after page; the work
runs without the GIL, so threads with one Pipeline each run pages in parallel.
quillet.cluster.map_files spreads files over a Dask cluster.
"""

from typing import NamedTuple, Optional

import numpy as np

from . import _quillet
from ._quillet import Result, preset_names, profile_keys

__all__ = [
    "Page", "Pipeline", "Result", "process", "detect", "erase", "match", "to_gray", "binarize",
    "read_pages", "write_pages", "preset_names", "profile_keys", "map_files",
]


class Page(NamedTuple):
    """One page of a file: its pixels and its resolution in dpi (0: unknown)."""

    image: np.ndarray
    dpi: int = 0


def _as_array(image, dpi: Optional[int]):
    """(array, dpi) for a numpy array, a Page or a PIL image."""
    if isinstance(image, Page):
        return image.image, image.dpi if dpi is None else dpi
    mode = getattr(image, "mode", None)
    if isinstance(mode, str) and hasattr(image, "getbands"):
        if dpi is None:
            dpi = int(round(image.info.get("dpi", (0, 0))[0] or 0))
        if mode == "1":
            return ~np.asarray(image), dpi  # PIL's "1" has True for white
        if mode in ("L", "RGB"):
            return np.asarray(image), dpi
        raise ValueError(f"PIL images of mode {mode!r} are not taken: convert them to 'RGB', 'L' or '1' first")
    if not isinstance(image, np.ndarray):
        raise ValueError(f"expected a numpy array, a quillet.Page or a PIL image, got {type(image).__name__}")
    return image, 0 if dpi is None else dpi


class Pipeline(_quillet.Pipeline):
    __doc__ = _quillet.Pipeline.__doc__

    def process(self, image, *, dpi: Optional[int] = None, bw: bool = False) -> Result:
        """Runs one page through the pipeline and returns its Result.

        image: numpy array, Page or PIL image (see the package's help); dpi: the
        page's resolution (default: the Page's or PIL image's own, else unknown);
        bw: take a uint8 H x W array of 0 and 1 as black and white (1 = black).
        Raises ValueError for input it cannot take, OSError for files it cannot read.
        """
        array, dpi = _as_array(image, dpi)
        return super().process(array, dpi=dpi, bw=bw)

    def erase(self, image, *, dpi: Optional[int] = None, bw: bool = False) -> np.ndarray:
        """The page without its ruling lines: bool H x W, True = black."""
        return self.process(image, dpi=dpi, bw=bw).cleaned

    def match(self, image, *, dpi: Optional[int] = None, bw: bool = False) -> np.ndarray:
        """Every template's score on the page, best first: structured array (id, score, index)."""
        return self.process(image, dpi=dpi, bw=bw).ranking


def process(image, templates=None, *, dpi: Optional[int] = None, bw: bool = False, **options) -> Result:
    """One page through a pipeline made for it; options as for Pipeline.

    The options include the profile keys by name, e.g. process(page, MaxGap=20).
    Returns a Result: lines of both directions, skew (radians), erased count,
    the cleaned page, the template ranking and the time of each stage.
    """
    return Pipeline(templates, **options).process(image, dpi=dpi, bw=bw)


def detect(image, *, dpi: Optional[int] = None, bw: bool = False, **options) -> Result:
    """Finds the lines of a page without erasing them (Result.cleaned is None).

    Options as for Pipeline, profile keys included: detect(page, preset="ocr", MaxGap=25).
    """
    return Pipeline(erase=False, **options).process(image, dpi=dpi, bw=bw)


def erase(image, *, dpi: Optional[int] = None, bw: bool = False, **options) -> np.ndarray:
    """The page without its ruling lines: bool H x W, True = black.

    Options as for Pipeline, profile keys included: erase(page, preset="ocr", MaxGap=25).
    """
    return Pipeline(**options).process(image, dpi=dpi, bw=bw).cleaned


def match(image, templates, *, dpi: Optional[int] = None, bw: bool = False, **options) -> np.ndarray:
    """Scores the page against every record of the template file, best first.

    Returns a structured array with fields id, score and index (the record's place
    in the file); ties keep the file's order. Raises OSError for an unreadable file.
    Options as for Pipeline, profile keys included.
    """
    return Pipeline(templates, **options).process(image, dpi=dpi, bw=bw).ranking


def to_gray(image, type: int = 0) -> np.ndarray:
    """RGB to gray by conversion type 0..12 (0: luminance); see _quillet.to_gray."""
    return _quillet.to_gray(_as_array(image, None)[0], type)


to_gray.__doc__ = _quillet.to_gray.__doc__


def binarize(image, method: int = 6, gray_type: int = 0) -> np.ndarray:
    return _quillet.binarize(_as_array(image, None)[0], method, gray_type)


binarize.__doc__ = _quillet.binarize.__doc__


def read_pages(path, *, max_pixels: int = 300000000) -> list:
    """Every page of an image file (all pages of a TIFF or PDF) as a list of Page.

    1-bit pages come as bool arrays (True = black), gray as uint8 H x W, colour as
    uint8 H x W x 3 RGB. Raises OSError with the file and the reason when the file
    cannot be read, or a page has more than max_pixels pixels (0: no limit).
    """
    return [Page(image, dpi) for image, dpi in _quillet._read_pages(path, max_pixels)]


def write_pages(path, pages, *, dpi: Optional[int] = None, bw: bool = False) -> None:
    """Writes pages (one array, Page or PIL image, or a list of them) to one file.

    A TIFF or PDF holds every page in order (1-bit pages in CCITT group 4); the other
    formats (bmp, png, jpg, pnm, ...) hold one page. The file is written beside its
    target and renamed into place, so a failure never leaves a partial file.
    Raises ValueError for pages it cannot take, OSError when the file cannot be written.
    """
    if isinstance(pages, (np.ndarray, Page)) or hasattr(pages, "getbands"):
        pages = [pages]
    arrays, dpis = zip(*[_as_array(p, dpi) for p in pages]) if pages else ((), ())
    _quillet._write_pages(path, list(arrays), list(dpis), bw)


def map_files(client, inputs, out_dir, **kwargs):
    """See quillet.cluster.map_files (needs dask.distributed only when a client is given)."""
    from .cluster import map_files as run

    return run(client, inputs, out_dir, **kwargs)
