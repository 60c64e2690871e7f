"""Pipeline.extract: the fields of a drawn form, shifted against its template."""

import json
import os
import pathlib
import pickle
import shutil
import subprocess

import numpy as np
import pytest

import quillet

ROOT = pathlib.Path(__file__).resolve().parents[2]


def _tool():
    named = os.environ.get("QUILLET_TOOL")
    if named:
        return named
    built = ROOT / "build" / "release" / "quillet"
    return str(built) if built.exists() else shutil.which("quillet")


def _box(page, l, t, r, b, w=4):
    page[t : t + w, l : r + w] = 0
    page[b : b + w, l : r + w] = 0
    page[t : b + w, l : l + w] = 0
    page[t : b + w, r : r + w] = 0


def _form(dx=0, dy=0, tick=False):
    """A 2 x 2 table and two check boxes; the first box ticked when asked."""
    page = np.full((900, 1200), 255, np.uint8)
    for y in (100, 250, 400):
        page[y + dy : y + dy + 4, 100 + dx : 1104 + dx] = 0
    for x in (100, 600, 1100):
        page[100 + dy : 404 + dy, x + dx : x + dx + 4] = 0
    for x in (150, 300):
        _box(page, x + dx, 500 + dy, x + 48 + dx, 548 + dy)
    if tick:
        for i in range(26):
            page[520 + dy + i // 2 : 524 + dy + i // 2, 162 + dx + i] = 0
    return page


@pytest.fixture(scope="module")
def described(tmp_path_factory):
    tool = _tool()
    if not tool:
        pytest.skip("the quillet tool is not built (build/release/quillet)")
    root = tmp_path_factory.mktemp("fields")
    quillet.write_pages(str(root / "blank.png"), _form(), dpi=300)
    subprocess.run([tool, "template", str(root / "blank.png"), "--id", "3", "--out", str(root / "forms.tpl"),
                    "--describe", str(root / "forms.json")], check=True, capture_output=True)
    return root


def test_extract_gives_the_fields_of_a_shifted_page(described):
    p = quillet.Pipeline(described / "forms.tpl", forms=described / "forms.json")
    record = p.extract(_form(9, -6, tick=True), dpi=300)
    assert record["matched"] and record["template"] == 3 and record["form"] == "form 3"
    assert record["registration"]["found"]
    fields = record["fields"]
    assert len(fields) == 6
    boxes = [f for f in fields if f["kind"] == "checkbox"]
    assert [b["marked"] for b in sorted(boxes, key=lambda b: b["template_box"][0])] == [True, False]
    for f in fields:
        l, t, r, b = f["template_box"]
        pl, pt, pr, pb = f["page_box"]
        assert abs(pl - (l + 9)) <= 2 and abs(pt - (t - 6)) <= 2 and abs(pr - (r + 9)) <= 2
        crop = f["crop"]
        assert crop.dtype == bool and crop.dpi == 300
        cl, ct, cr, cb = f["crop_box"]
        assert crop.shape == (cb - ct + 1, cr - cl + 1)
    # The Pipeline pickles with its description.
    again = pickle.loads(pickle.dumps(p))
    assert again.forms == p.forms


def test_extract_without_a_match_gives_no_fields(described):
    p = quillet.Pipeline(described / "forms.tpl", forms=described / "forms.json")
    record = p.extract(np.full((900, 1200), 255, np.uint8), dpi=300)
    assert not record["matched"] and record["fields"] == []
    assert "no template matched" in record["reason"]


def test_extract_refuses_bad_descriptions(described, tmp_path):
    p = quillet.Pipeline(described / "forms.tpl")
    with pytest.raises(ValueError, match="form description"):
        p.extract(_form())
    with pytest.raises(OSError):
        p.extract(_form(), forms=tmp_path / "none.json")
    bad = tmp_path / "bad.json"
    bad.write_text(json.dumps({"forms": [{"id": 3, "fields": [{"name": "a", "kind": "box", "box": [1, 2, 3, 4]}]}]}))
    with pytest.raises(ValueError, match="field 1 'a'"):
        p.extract(_form(), forms=bad)
    with pytest.raises(ValueError, match="mark_share"):
        p.extract(_form(), forms=described / "forms.json", mark_share=2000)
