"""Quillet: find, erase and match the ruling lines of scanned forms.

Pages are numpy arrays or PIL images, with the polarity of PIL and of image
libraries: the darker the pixel, the lower its value.

    uint8 H x W            gray, 0 = black, 255 = white
    uint8 H x W x 3        RGB
    bool H x W             black and white, True = white, False = black
                           (what np.array(pil_image) gives for PIL's mode "1")
    uint8 H x W, bw=True   black and white as 0 (black) and 1 (white)
    float H x W (x 3)      gray or RGB in [0, 1], 1.0 = white (scikit-image's);
                           values outside [0, 1] or NaN raise ValueError
    PIL image              modes "1", "L", "RGB", with its info["dpi"]

Pages come back the same way: a cleaned page is a bool H x W PageArray (a
numpy array) with True = white, so Image.fromarray(quillet.erase(page)) shows
it as it is. A PageArray carries the page's resolution as .dpi, and as_pil()
gives a PIL image with info["dpi"]; write_pages writes that resolution.

    import quillet
    for page in quillet.read_pages("scan.tif"):
        result = quillet.process(page, templates="forms.tpl")
        print(result.skew, len(result.horizontal), result.best, result.dpi)
    quillet.write_pages("clean.tif", [quillet.erase(p) for p in quillet.read_pages("scan.tif")])

Profile keys of section [Parameters] are keyword arguments of the functions and
of Pipeline, by their names (quillet.profile_keys() lists them); they win over
the profile file and the preset ("ocr" unless preset=None is given):

    clean = quillet.erase(page, MaxGap=25)

A Pipeline keeps its options and template store for page after page; the work
runs without the GIL, so threads with one Pipeline each run pages in parallel.
Results, pages and pipelines pickle. quillet.map_files (quillet.cluster) spreads
files over a Dask cluster.
"""

import dataclasses as _dataclasses
import os as _os
import typing as _typing

import numpy as _np

from . import _quillet
from ._quillet import preset_names, profile_keys

__version__ = _quillet.__version__

__all__ = [
    "Page", "PageArray", "Pipeline", "Result", "process", "detect", "erase", "match", "to_gray", "binarize",
    "read_pages", "write_pages", "preset_names", "profile_keys", "map_files",
]

_MAX_DPI = 100000


def _pil_image(array: _np.ndarray, dpi: int):
    try:
        from PIL import Image
    except ImportError as e:
        raise ImportError("as_pil needs PIL (Debian's python3-pil)") from e
    image = Image.fromarray(_np.ascontiguousarray(array))  # bool: mode "1", True = white
    if dpi:
        image.info["dpi"] = (dpi, dpi)
    return image


class PageArray(_np.ndarray):
    """A page's pixels, a numpy array like any other, with its resolution .dpi (0: unknown).

    Slices and arithmetic keep .dpi; np.asarray gives the plain array.
    """

    def __new__(cls, array, dpi: int = 0):
        page = _np.asarray(array).view(cls)
        page.dpi = int(dpi)
        return page

    def __array_finalize__(self, obj):
        self.dpi = getattr(obj, "dpi", 0)

    def __array_wrap__(self, out, context=None, return_scalar=False):
        # A sum or an any() is a number, not a page.
        if out.ndim == 0:
            return out[()]
        return super().__array_wrap__(out, context)

    def __reduce__(self):
        rebuild, args, state = super().__reduce__()
        return rebuild, args, (state, self.dpi)

    def __setstate__(self, state):
        array_state, self.dpi = state
        super().__setstate__(array_state)

    def as_pil(self):
        """The page as a PIL image (bool: mode "1", white = True) with info["dpi"]."""
        return _pil_image(self, self.dpi)


class Page(_typing.NamedTuple):
    """One page of a file: its pixels (a PageArray) and its resolution in dpi (0: unknown)."""

    image: _np.ndarray
    dpi: int = 0

    def as_pil(self):
        """The page as a PIL image with info["dpi"]."""
        return _pil_image(self.image, self.dpi)


_LINE_FIELDS = """\
            structured arrays, one record per line, fields:
              x1, y1, x2, y2  end points, pixels of the page (int32)
              angle           radians; horizontal lines near 0, vertical near -pi/2
              width           the line's thickness in pixels
              quality         0..1, how straight and solid the line is
              off_skew        1 when the line deviates from the page skew by
                              more than 10 degrees, else 0
              candidate       the detector's index of the run chain the line was
                              built from (-1: none)
              kind            the detector's kind code: 0 for every line it
                              builds (3 marks a line without a candidate that may
                              still be merged; found lines never carry it)
              reliable        0 (kept for the layout template files share)"""


@_dataclasses.dataclass(frozen=True, eq=False, repr=False)
class Result:
    status: str
    reason: str
    width: int
    height: int
    dpi: int
    dpi_source: str
    preset: str
    profile: _typing.Optional[str]
    detected: bool
    horizontal: _np.ndarray
    vertical: _np.ndarray
    skew: float
    erased: int
    cleaned: _typing.Optional[PageArray]
    binarized: _typing.Optional[PageArray]
    ranking: _np.ndarray
    times: dict

    @property
    def best(self) -> tuple:
        """(id, score) of the best template; (-1, 0.0) without templates."""
        if len(self.ranking) == 0:
            return (-1, 0.0)
        return (int(self.ranking[0]["id"]), float(self.ranking[0]["score"]))

    @property
    def horizontal_ends(self) -> _np.ndarray:
        """The horizontal lines' end points as an int32 N x 4 array of x1, y1, x2, y2."""
        return _ends(self.horizontal)

    @property
    def vertical_ends(self) -> _np.ndarray:
        """The vertical lines' end points as an int32 N x 4 array of x1, y1, x2, y2."""
        return _ends(self.vertical)

    def as_pil(self):
        """The cleaned page as a PIL image (mode "1", white = True) with info["dpi"]."""
        if self.cleaned is None:
            raise ValueError("this result has no cleaned page (erase=False)")
        return self.cleaned.as_pil()

    def __repr__(self):
        return (f"<quillet.Result {self.status} {self.width}x{self.height} {self.dpi} dpi "
                f"horizontal={len(self.horizontal)} vertical={len(self.vertical)} erased={self.erased} "
                f"skew={self.skew!r}>")


Result.__doc__ = f"""What the pipeline found on one page.

status      "ok", "nothing found" or "no_match" (templates given: the best scores 0.0, or below min_score)
reason      why, when status is not "ok"
width, height
dpi         the resolution the page was processed at
dpi_source  where it came from: "file" (the page's own: its file, Page,
            PageArray or PIL image, or process(dpi=)), "option" (Pipeline's
            dpi=), "assumed" (none given, or 72 on a scan-sized page: 300)
preset      the preset applied ("none": the detector's own defaults)
profile     the profile file read, None when none
detected    True when a frame of lines was found
horizontal, vertical
{_LINE_FIELDS}
horizontal_ends, vertical_ends
            the same lines' end points as an int32 N x 4 array (x1, y1, x2, y2)
skew        page skew in radians, counter-clockwise; positive when horizontal
            lines rise to the right
erased      number of lines erased
cleaned     the page without its lines: a bool H x W PageArray, True = white,
            with the page's dpi (None with erase=False)
binarized   bool H x W, the page as the detector saw it (with keep_binarized)
ranking     structured array (id, score, index) of every template, best first
best        (id, score) of the best template; (-1, 0.0) without templates
times       milliseconds per stage: gray, binarize, detect, erase, match, total
as_pil()    the cleaned page as a PIL image of mode "1" with info["dpi"]
"""


def _ends(lines: _np.ndarray) -> _np.ndarray:
    return _np.stack([lines["x1"], lines["y1"], lines["x2"], lines["y2"]], axis=1).astype(_np.int32)


def _checked_dpi(dpi) -> int:
    if isinstance(dpi, bool) or not isinstance(dpi, (int, _np.integer)):
        raise ValueError(f"dpi must be an int, got {type(dpi).__name__}")
    if dpi < 0 or dpi > _MAX_DPI:
        raise ValueError(f"dpi must be 0 (unknown) or 1..{_MAX_DPI}, got {dpi}")
    return int(dpi)


def _pil_dpi(image) -> int:
    """A PIL image's own resolution; a value no page has counts as unknown."""
    dpi = image.info.get("dpi")
    try:
        value = int(round(float(dpi[0])))
    except (TypeError, ValueError, IndexError, OverflowError):
        return 0
    return value if 0 < value <= _MAX_DPI else 0


def _from_float(array: _np.ndarray) -> _np.ndarray:
    """A float page in [0, 1] (1.0 = white) as uint8 levels."""
    finite_and_in_range = (array >= 0) & (array <= 1)  # NaN fails both
    if not finite_and_in_range.all():
        bad = array[~finite_and_in_range].flat[0]
        raise ValueError(f"a float image holds values in [0, 1] (0.0 = black, 1.0 = white), found {bad!r}")
    return _np.rint(array * 255.0).astype(_np.uint8)


def _as_array(image, dpi):
    """(array, dpi) for a numpy array, a PageArray, a Page or a PIL image."""
    if dpi is not None:
        dpi = _checked_dpi(dpi)
    if isinstance(image, Page):
        image, own = image.image, image.dpi
    elif isinstance(image, _np.ndarray):
        own = getattr(image, "dpi", 0)
    elif isinstance(getattr(image, "mode", None), str) and hasattr(image, "getbands"):
        if image.mode not in ("1", "L", "RGB"):
            raise ValueError(f"PIL images of mode {image.mode!r} are not taken: convert them to 'RGB', 'L' or '1' first")
        image, own = _np.asarray(image), _pil_dpi(image)  # mode "1": bool, True = white, as here
    else:
        raise ValueError(f"expected a numpy array, a quillet.Page or a PIL image, got {type(image).__name__}")
    if not isinstance(image, _np.ndarray):
        raise ValueError(f"expected a numpy array as the page's image, got {type(image).__name__}")
    if image.dtype.kind == "f":
        image = _from_float(image)
    return _np.asarray(image), _checked_dpi(own) if dpi is None else dpi


def _result(fields: dict, page_dpi: int) -> Result:
    # A cleaned page keeps the resolution it was given: the page's own or the
    # Pipeline's dpi, but not the 300 assumed for a page that gave none.
    dpi = page_dpi if fields["dpi_source"] == "assumed" else fields["dpi"]
    for name in ("cleaned", "binarized"):
        if fields[name] is not None:
            fields[name] = PageArray(fields[name], dpi)
    return Result(**fields)


def _absolute(path):
    if path is None or _os.fspath(path) in ("", b""):
        return path  # no file
    return _os.path.abspath(path)


def _profile_named(profile):
    """The profile file a Pipeline reads: the one given, else $QUILLET_PROFILE when set."""
    return profile if profile is not None else (_os.environ.get("QUILLET_PROFILE") or None)


def _rebuild_pipeline(options: dict, forms=None):
    return Pipeline(forms=forms, **options)


class Pipeline(_quillet.Pipeline):
    __doc__ = _quillet.Pipeline.__doc__

    def __init__(self, templates=None, *, forms=None, profile=None, **options):
        # Files are named absolutely once, here: a pickled Pipeline (and the
        # Result's profile) then means the same files in any working directory.
        super().__init__(_absolute(templates), profile=_absolute(_profile_named(profile)), **options)
        self.forms = _absolute(forms)

    def __reduce__(self):
        # Rebuilt from its options, in another process as well.
        return _rebuild_pipeline, (self.options, getattr(self, "forms", None))

    def __repr__(self):
        options = ", ".join(f"{k}={v!r}" for k, v in self.options.items() if v is not None)
        return f"quillet.Pipeline({options})"

    def process(self, image, *, dpi: _typing.Optional[int] = None, bw: bool = False) -> Result:
        """Runs one page through the pipeline and returns its Result.

        image: numpy array, PageArray, Page or PIL image (see help(quillet) for
        the kinds and their polarity); dpi: the page's resolution, 1..100000
        (default: the page's own, else unknown); bw: take a uint8 H x W array of
        0 (black) and 1 (white) as black and white.
        Raises ValueError for input it cannot take, OSError for files it cannot read.
        """
        array, dpi = _as_array(image, dpi)
        return _result(super().process(array, dpi=dpi, bw=bw), dpi)

    def erase(self, image, *, dpi: _typing.Optional[int] = None, bw: bool = False) -> PageArray:
        """The page without its ruling lines: bool H x W PageArray, True = white, with .dpi."""
        return self.process(image, dpi=dpi, bw=bw).cleaned

    def match(self, image, *, dpi: _typing.Optional[int] = None, bw: bool = False) -> _np.ndarray:
        """Every template's score on the page, best first: structured array (id, score, index)."""
        return self.process(image, dpi=dpi, bw=bw).ranking

    def extract(self, image, *, forms=None, dpi: _typing.Optional[int] = None, bw: bool = False,
                ocr: bool = False, mark_share: int = 40) -> dict:
        """The fields of the page's form: identified by the templates, registered, cut.

        forms: the form description file (JSON; default: the Pipeline's forms=).
        Returns a dict: matched (False: no template matched, no fields, reason says
        why), template, score, form (its name), registration (rotation, scale,
        shift_x, shift_y, residual, paired_lines, agreement), fields: one dict per field with
        name, kind ("text", "digits", "checkbox", "comb" with boxes), template_box,
        page_box and crop_box (left, top, right, bottom, inclusive; None off the
        page), crop (bool H x W PageArray of the cleaned page, True = white), for
        check boxes mark_share (ink inside, per mille) and marked (mark_share at or
        above mark_share=), with ocr=True text and confidence for text and digits.
        Raises OSError for a description that cannot be read, ValueError for a
        malformed one, a matched template it does not describe, or ocr=True in a
        build without OCR.
        """
        forms = _absolute(forms) if forms is not None else getattr(self, "forms", None)
        if forms is None:
            raise ValueError("extract needs a form description: Pipeline(forms=...) or extract(..., forms=...)")
        array, dpi = _as_array(image, dpi)
        record = super()._extract(array, forms, dpi=dpi, bw=bw, ocr=ocr, mark_share=mark_share)
        for field in record["fields"]:
            if field["crop"] is not None:
                field["crop"] = PageArray(field["crop"], record["dpi"])
        return record


def process(image, templates=None, *, dpi: _typing.Optional[int] = None, bw: bool = False, **options) -> Result:
    """One page through a pipeline made for it; options as for Pipeline.

    The options include the profile keys by name, e.g. process(page, MaxGap=20).
    Returns a Result: lines of both directions, skew (radians), erased count,
    the cleaned page, the template ranking and the time of each stage.
    """
    return Pipeline(templates, **options).process(image, dpi=dpi, bw=bw)


def detect(image, *, dpi: _typing.Optional[int] = None, bw: bool = False, **options) -> Result:
    """Finds the lines of a page without erasing them (Result.cleaned is None).

    Options as for Pipeline, profile keys included: detect(page, MaxGap=25).
    """
    return Pipeline(erase=False, **options).process(image, dpi=dpi, bw=bw)


def erase(image, *, dpi: _typing.Optional[int] = None, bw: bool = False, **options) -> PageArray:
    """The page without its ruling lines: bool H x W PageArray, True = white, with .dpi.

    Options as for Pipeline, profile keys included: erase(page, MaxGap=25).
    """
    return Pipeline(**options).process(image, dpi=dpi, bw=bw).cleaned


def match(image, templates, *, dpi: _typing.Optional[int] = None, bw: bool = False, **options) -> _np.ndarray:
    """Scores the page against every record of the template file, best first.

    Returns a structured array with fields id, score and index (the record's place
    in the file); ties keep the file's order. Raises OSError for an unreadable file.
    Options as for Pipeline, profile keys included.
    """
    return Pipeline(templates, **options).process(image, dpi=dpi, bw=bw).ranking


def to_gray(image, type: int = 0) -> PageArray:
    array, dpi = _as_array(image, None)
    return PageArray(_quillet.to_gray(array, type), dpi)


to_gray.__doc__ = _quillet.to_gray.__doc__


def binarize(image, method: int = 6, gray_type: int = 0) -> PageArray:
    array, dpi = _as_array(image, None)
    return PageArray(_quillet.binarize(array, method, gray_type), dpi)


binarize.__doc__ = _quillet.binarize.__doc__


def read_pages(path, *, max_pixels: int = 300000000) -> list:
    """Every page of an image file (all pages of a TIFF or PDF) as a list of Page.

    A Page's image is a PageArray with the page's dpi: 1-bit pages as bool
    (True = white), gray as uint8 H x W, colour as uint8 H x W x 3 RGB. Raises
    OSError with the file and the reason when the file cannot be read, or a
    page has more than max_pixels pixels (0: no limit).
    """
    return [Page(PageArray(image, dpi), dpi) for image, dpi in _quillet._read_pages(path, max_pixels)]


def _is_one_page(pages) -> bool:
    return isinstance(pages, (_np.ndarray, Page, Result)) or hasattr(pages, "getbands")


def _cleaned_page(result: Result) -> PageArray:
    if result.cleaned is None:
        raise ValueError("a Result without a cleaned page (erase=False) has nothing to write")
    return result.cleaned


def write_pages(path, pages, *, dpi: _typing.Optional[int] = None, bw: bool = False) -> None:
    """Writes pages (one page or a list of them) to one file.

    A page is an array, a PageArray or Page (written at its dpi), a PIL image
    (at its info["dpi"]) or a Result (its cleaned page at its dpi); dpi= sets
    the resolution of every page. A TIFF or PDF holds every page in order (1-bit pages
    in CCITT group 4); the other formats (bmp, png, jpg, pnm, ...) hold one page.
    The file is written beside its target and renamed into place, so a failure
    never leaves a partial file. Raises ValueError for pages it cannot take,
    OSError when the file cannot be written.
    """
    if _is_one_page(pages):
        pages = [pages]
    pages = [_cleaned_page(p) if isinstance(p, Result) else p for p in pages]
    arrays, dpis = zip(*[_as_array(p, dpi) for p in pages]) if pages else ((), ())
    _quillet._write_pages(path, list(arrays), list(dpis), bw)


def map_files(client, inputs, out_dir, **kwargs):
    """See quillet.cluster.map_files (needs dask.distributed only when a client is given)."""
    from .cluster import map_files as run

    return run(client, inputs, out_dir, **kwargs)


def __getattr__(name):
    if name == "cluster":
        import importlib

        return importlib.import_module(".cluster", __name__)
    raise AttributeError(f"module 'quillet' has no attribute {name!r}")


def __dir__():
    return sorted(__all__ + ["__version__", "cluster"])
