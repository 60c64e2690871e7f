"""An ocrmypdf plugin: Tesseract reads each page with its ruling lines erased.

    ocrmypdf --plugin quillet.ocrmypdf IN.pdf OUT.pdf
    ocrmypdf --plugin quillet.ocrmypdf --quillet-set MaxGap=25 --quillet-dpi 300 IN.pdf OUT.pdf

The plugin filters only the image that goes to OCR (ocrmypdf's filter_ocr_image
hook): the lines of boxes and tables are erased there, so Tesseract no longer
reads them as characters or loses the text that touches them, while the output
PDF keeps the original page images. The cleaned image has the size of the one
ocrmypdf rendered, so the text layer stays in place.

Options:
  --quillet-preset NAME   profile preset (default: ocr; "none": the plain behaviour)
  --quillet-set KEY=VALUE a profile key, repeatable (quillet.profile_keys() lists them)
  --quillet-dpi N         resolution the page is processed at (default: the image's own)
"""

from ocrmypdf import hookimpl
from ocrmypdf.exceptions import BadArgsError
import numpy as _numpy
from PIL import Image

import quillet

# The pipeline of this process for each set of options; ocrmypdf's workers
# process page after page with the same options.
_pipelines = {}


def _keys(settings):
    """The --quillet-set values as {key: value}; BadArgsError for a malformed one."""
    keys = {}
    for item in settings or []:
        key, sep, value = item.partition("=")
        key, value = key.strip(), value.strip()
        if not sep or not key or not value:
            raise BadArgsError(f"--quillet-set takes KEY=VALUE, got {item!r}")
        keys[key] = value
    return keys


def _pipeline(options):
    preset = options.quillet_preset
    keys = _keys(options.quillet_set)
    cache_key = (preset, tuple(sorted(keys.items())))
    if cache_key not in _pipelines:
        _pipelines[cache_key] = quillet.Pipeline(preset=None if preset == "none" else preset, **keys)
    return _pipelines[cache_key]


@hookimpl
def add_options(parser):
    group = parser.add_argument_group("quillet", "Erase the ruling lines of forms from the image sent to OCR")
    group.add_argument("--quillet-preset", default="ocr", metavar="NAME",
                       help='profile preset (default: ocr; "none": the plain behaviour)')
    group.add_argument("--quillet-set", action="append", default=[], metavar="KEY=VALUE",
                       help="a profile key for the line eraser (repeatable)")
    group.add_argument("--quillet-dpi", type=int, default=0, metavar="N",
                       help="resolution the page is processed at (default: the image's own)")


@hookimpl
def check_options(options):
    if options.quillet_dpi < 0:
        raise BadArgsError(f"--quillet-dpi must be 0 or more, got {options.quillet_dpi}")
    try:
        _pipeline(options)
    except ValueError as e:
        raise BadArgsError(f"quillet: {e}") from None


@hookimpl
def filter_ocr_image(page, image):
    dpi = page.options.quillet_dpi or round(image.info.get("dpi", (0, 0))[0] or 0)
    if image.mode not in ("1", "L", "RGB"):
        image = image.convert("RGB")
    cleaned = _pipeline(page.options).erase(image, dpi=dpi)
    out = Image.fromarray(_numpy.asarray(cleaned))  # mode "1": True is white, as quillet's pages are
    out.info["dpi"] = image.info.get("dpi", (dpi, dpi))
    return out
