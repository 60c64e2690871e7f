"""What comes back: pages with their polarity and resolution, results that pickle,
lines by snake_case fields and as end points, and a package that shows only its API."""

import os
import pickle
import re

import numpy as np
import pytest

import quillet
from conftest import draw_form

PIL = pytest.importorskip("PIL.Image", reason="PIL (Debian's python3-pil) is needed for the PIL round trips")


def _scan(tmp_path, dpi=150):
    """A 1-bit TIFF scan at `dpi`, as a scanner writes it (PIL mode "1")."""
    path = tmp_path / f"scan-{dpi}dpi.tif"
    PIL.fromarray(draw_form()).convert("1", dither=PIL.Dither.NONE).save(path, dpi=(dpi, dpi))
    return path


def test_the_help_example_writes_the_scan_back_at_its_resolution(tmp_path):
    scan = _scan(tmp_path)
    clean = tmp_path / "clean.tif"
    quillet.write_pages(clean, [quillet.erase(p) for p in quillet.read_pages(scan)])
    assert [p.dpi for p in quillet.read_pages(clean)] == [150]
    assert PIL.open(clean).info["dpi"] == (150, 150)


@pytest.mark.parametrize("source", ["read_pages", "PIL image", "Page", "PageArray", "dpi="])
def test_the_cleaned_page_keeps_the_page_resolution(tmp_path, source):
    scan = _scan(tmp_path)
    page = {"read_pages": lambda: quillet.read_pages(scan)[0], "PIL image": lambda: PIL.open(scan),
            "Page": lambda: quillet.Page(np.array(PIL.open(scan)), 150),
            "PageArray": lambda: quillet.PageArray(np.array(PIL.open(scan)), 150),
            "dpi=": lambda: np.array(PIL.open(scan))}[source]()
    result = quillet.process(page, **({"dpi": 150} if source == "dpi=" else {}))
    assert (result.dpi, result.dpi_source, result.cleaned.dpi) == (150, "file", 150)
    quillet.write_pages(tmp_path / "out.png", result)  # a Result writes its cleaned page
    assert quillet.read_pages(tmp_path / "out.png")[0].dpi == 150


def test_dpi_sources_and_what_the_cleaned_page_carries(form):
    assumed = quillet.process(form, preset=None)
    assert (assumed.dpi, assumed.dpi_source, assumed.cleaned.dpi) == (300, "assumed", 0)
    # The ocr preset estimates it from the page: its 18-pixel letters are print at 200 dpi.
    estimated = quillet.process(form)
    assert (estimated.dpi, estimated.dpi_source, estimated.cleaned.dpi) == (200, "estimate", 200)
    own = quillet.process(quillet.Page(form, 150))
    assert (own.dpi, own.dpi_source, own.cleaned.dpi) == (150, "file", 150)
    by_pipeline = quillet.Pipeline(dpi=200).process(quillet.Page(form, 150))
    assert (by_pipeline.dpi, by_pipeline.dpi_source, by_pipeline.cleaned.dpi) == (200, "option", 200)


def test_pil_round_trip_keeps_polarity_and_resolution(tmp_path):
    scan = PIL.open(_scan(tmp_path))
    cleaned = quillet.erase(np.array(scan))
    assert cleaned.dtype == bool and cleaned[5, 5]  # the margin: True = white, as in PIL
    shown = PIL.fromarray(cleaned)
    assert shown.mode == "1" and shown.getpixel((5, 5)) == 255
    for image in (quillet.process(scan).as_pil(), quillet.erase(scan).as_pil()):
        assert image.mode == "1" and image.info["dpi"] == (150, 150)
        assert image.getpixel((5, 5)) == 255 and image.getpixel((100, 81)) == 255  # white, the line erased
        assert np.array_equal(np.array(image), quillet.erase(scan))
    gray = quillet.read_pages(_scan(tmp_path, 200))[0].as_pil()
    assert gray.mode == "1" and gray.info["dpi"] == (200, 200)


def test_as_pil_without_a_cleaned_page_says_why(form):
    with pytest.raises(ValueError, match="erase=False"):
        quillet.detect(form).as_pil()
    with pytest.raises(ValueError, match="erase=False"):
        quillet.write_pages("never.tif", quillet.detect(form))


def test_page_arrays_behave_as_arrays():
    page = quillet.PageArray(np.zeros((4, 6), bool), 150)
    assert page[1:3].dpi == 150 and (~page).dpi == 150
    assert page.sum() == 0 and type(page.sum()) is not quillet.PageArray  # numbers stay numbers
    assert type(np.asarray(page)) is np.ndarray
    back = pickle.loads(pickle.dumps(page))
    assert back.dpi == 150 and np.array_equal(back, page)


def test_results_and_pipelines_pickle(tmp_path, form):
    templates = tmp_path / "forms.tpl"
    pipeline = quillet.Pipeline(preset=None, MaxGap=20, keep_binarized=True, dpi=200)
    result = pipeline.process(form)
    back = pickle.loads(pickle.dumps(result))
    assert repr(back) == repr(result) and back.best == result.best and back.times == result.times
    for field in ("horizontal", "vertical", "cleaned", "binarized", "ranking"):
        assert np.array_equal(getattr(back, field), getattr(result, field)), field
    assert back.cleaned.dpi == 200

    again = pickle.loads(pickle.dumps(pipeline))
    assert type(again) is quillet.Pipeline and again.options == pipeline.options
    assert np.array_equal(again.process(form).cleaned, result.cleaned)


def test_a_pickled_pipeline_names_its_files_absolutely(tmp_path, monkeypatch, form):
    profile = tmp_path / "form.ini"
    profile.write_text("[Parameters]\nMaxGap=20\n")
    monkeypatch.chdir(tmp_path)
    pipeline = quillet.Pipeline(profile="form.ini")
    monkeypatch.chdir("/")
    again = pickle.loads(pickle.dumps(pipeline))
    assert again.options["profile"] == str(profile)
    assert again.process(form).profile == str(profile)


LINE_FIELDS = ["candidate", "kind", "x1", "y1", "x2", "y2", "angle", "width", "quality", "off_skew", "reliable"]


def test_lines_have_snake_case_fields_every_one_documented_and_end_points(form):
    result = quillet.process(form)
    assert list(result.horizontal.dtype.names) == LINE_FIELDS == list(result.vertical.dtype.names)
    for field in LINE_FIELDS:
        assert re.search(rf"^\s+([\w, ]+, )?{field}\b", quillet.Result.__doc__, re.M), field
    for lines, ends in ((result.horizontal, result.horizontal_ends), (result.vertical, result.vertical_ends)):
        assert ends.dtype == np.int32 and ends.shape == (len(lines), 4)
        assert ends.tolist() == [[l["x1"], l["y1"], l["x2"], l["y2"]] for l in lines]
    assert (result.horizontal["kind"] == 0).all()
    blank = quillet.process(np.full((50, 50), 255, np.uint8))
    assert blank.horizontal_ends.shape == (0, 4)


def test_result_says_the_preset_and_the_profile(tmp_path, monkeypatch, form):
    monkeypatch.delenv("QUILLET_PROFILE", raising=False)
    assert (quillet.process(form).preset, quillet.process(form).profile) == ("ocr", None)
    assert quillet.process(form, preset=None).preset == "none"
    profile = tmp_path / "keys.ini"
    profile.write_text("[Parameters]\nMaxGap=20\n")
    assert quillet.process(form, profile=profile).profile == str(profile)
    monkeypatch.setenv("QUILLET_PROFILE", str(profile))
    assert quillet.process(form).profile == str(profile)


def test_the_version_is_the_build_version():
    cmake = open(os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt")).read()
    assert quillet.__version__ == re.search(r"project\(quillet VERSION ([\d.]+)", cmake).group(1)


def test_the_namespace_shows_the_api_only():
    assert dir(quillet) == sorted(quillet.__all__ + ["__version__", "cluster"])
    for leaked in ("np", "Optional", "NamedTuple", "numpy", "typing"):
        assert not hasattr(quillet, leaked), leaked
    assert all(hasattr(quillet, name) for name in dir(quillet))
    namespace = {}
    exec("from quillet import *", namespace)
    assert sorted(k for k in namespace if k != "__builtins__") == sorted(quillet.__all__)
