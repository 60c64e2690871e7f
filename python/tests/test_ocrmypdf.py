"""The ocrmypdf plugin on drawn form pages: the text layer is read from the cleaned
pages (fewer character errors than ocrmypdf alone), the page images stay the ones
ocrmypdf keeps without the plugin, and bad plugin options stop the run."""

import os
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest

import quillet

ocrmypdf = pytest.importorskip("ocrmypdf", reason="ocrmypdf is not installed (Debian package ocrmypdf)")
pikepdf = pytest.importorskip("pikepdf", reason="pikepdf is not installed (it comes with ocrmypdf)")
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Rows of a form: table rows (text in ruled cells, close to the rules) and comb
# fields (one character in each box).
PAGES = [
    [
        ("table", ["Name", "Anna Berg", "Account", "DE4471"]),
        ("table", ["Street", "Lindenweg 12", "City", "Hamburg"]),
        ("table", ["Invoice", "2024-118", "Amount", "1,250.00"]),
        ("comb", ("Postcode", "20457")),
        ("comb", ("Initials", "ABK")),
        ("table", ["Phone", "040 3321 77", "Date", "12.03.2024"]),
        ("comb", ("Code", "X7Q9M")),
    ],
    [
        ("table", ["Order", "PO-55812", "Supplier", "Nordwind GmbH"]),
        ("comb", ("Branch", "0815")),
        ("table", ["Item", "Steel bolts M8", "Quantity", "4,000"]),
        ("table", ["Price", "0.12", "Total", "480.00"]),
        ("comb", ("Check", "K2W")),
        ("table", ["Signed", "J. Olsen", "Place", "Kiel"]),
    ],
]


def draw_page(rows, width=2480, height=1754, size=40, line=4):
    """A 300 dpi page of the rows and its text, one string per row."""
    im = Image.new("L", (width, height), 255)
    d = ImageDraw.Draw(im)
    font = ImageFont.truetype(FONT, size)
    text, y = [], 120
    for kind, cells in rows:
        if kind == "table":
            h, xs = size + 24, [120]
            for c in cells:
                xs.append(xs[-1] + int(d.textlength(c, font=font)) + 28)
            d.rectangle([xs[0], y, xs[-1] + line - 1, y + line - 1], fill=0)
            d.rectangle([xs[0], y + h, xs[-1] + line - 1, y + h + line - 1], fill=0)
            for x in xs:
                d.rectangle([x, y, x + line - 1, y + h + line - 1], fill=0)
            for c, x in zip(cells, xs):
                d.text((x + line + 10, y + line + 6), c, font=font, fill=0)
            text.append(" ".join(cells))
            y += h + 40
        else:
            label, chars = cells
            d.text((120, y + 10), label, font=font, fill=0)
            x, box = 120 + int(d.textlength(label, font=font)) + 30, size + 16
            for ch in chars:
                d.rectangle([x, y, x + box + line - 1, y + box + line - 1], outline=0, width=line)
                d.text((x + line + (box - line - d.textlength(ch, font=font)) / 2, y + 6), ch, font=font, fill=0)
                x += box
            text.append(f"{label} {chars}")
            y += box + 50
    return np.asarray(im), " ".join(text)


def edit_distance(a, b):
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]


def cer(reference, pdf, page):
    """Character error rate of a page's text layer (white space collapsed)."""
    out = subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page), str(pdf), "-"],
                         check=True, capture_output=True, text=True).stdout
    hypothesis = re.sub(r"\s+", " ", out).strip()
    return edit_distance(reference, hypothesis) / len(reference)


def run_ocrmypdf(*args):
    return subprocess.run([sys.executable, "-m", "ocrmypdf", "-q", "--output-type", "pdf", "--optimize", "0",
                           "--jobs", "2", "-l", "eng", *map(str, args)],
                          capture_output=True, text=True, env=dict(os.environ))


def page_images(pdf):
    """Every page's image XObjects: (name, dictionary, raw bytes)."""
    with pikepdf.open(pdf) as doc:
        return [[(name, repr(img.stream_dict), img.read_raw_bytes()) for name, img in sorted(page.images.items())]
                for page in doc.pages]


@pytest.fixture(scope="module")
def forms(tmp_path_factory):
    for tool in ("tesseract", "pdftotext"):
        if shutil.which(tool) is None:
            pytest.skip(f"{tool} is not installed")
    tmp = tmp_path_factory.mktemp("ocrmypdf")
    drawn = [draw_page(rows) for rows in PAGES]
    # The first page black and white (group 4), the second gray (Flate).
    quillet.write_pages(tmp / "forms.pdf", [quillet.Page(drawn[0][0] >= 128, 300), quillet.Page(drawn[1][0], 300)])
    outputs = {}
    for name, extra in (("plain", []), ("plugin", ["--plugin", "quillet.ocrmypdf"])):
        r = run_ocrmypdf(*extra, tmp / "forms.pdf", tmp / f"{name}.pdf")
        assert r.returncode == 0, r.stderr
        outputs[name] = tmp / f"{name}.pdf"
    return [text for _, text in drawn], outputs


def test_the_text_layer_is_read_from_the_cleaned_pages(forms):
    texts, outputs = forms
    for page, reference in enumerate(texts, 1):
        plain, plugin = cer(reference, outputs["plain"], page), cer(reference, outputs["plugin"], page)
        print(f"page {page}: CER {plain:.3f} without the plugin, {plugin:.3f} with it")
        assert plugin <= plain - 0.02


def test_the_output_keeps_the_page_images_of_ocrmypdf_alone(forms):
    _, outputs = forms
    plain, plugin = page_images(outputs["plain"]), page_images(outputs["plugin"])
    assert [len(p) for p in plain] == [1, 1]
    assert plugin == plain


@pytest.mark.parametrize("args, message", [
    (["--quillet-set", "NoSuchKey=1"], "unknown option or profile key"),
    (["--quillet-set", "MaxGap"], "KEY=VALUE"),
    (["--quillet-preset", "nosuch"], "unknown preset"),
    (["--quillet-dpi", "-5"], "--quillet-dpi"),
])
def test_bad_plugin_options_stop_the_run_with_a_message(tmp_path, args, message):
    quillet.write_pages(tmp_path / "in.pdf", quillet.Page(np.ones((100, 100), bool), 300))
    r = run_ocrmypdf("--plugin", "quillet.ocrmypdf", *args, tmp_path / "in.pdf", tmp_path / "out.pdf")
    assert r.returncode != 0 and message in r.stderr, r.stderr
    assert not (tmp_path / "out.pdf").exists()
