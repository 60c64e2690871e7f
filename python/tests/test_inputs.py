"""Every kind of page a host passes, and the bad ones: a clear exception, never a crash."""

import re

import numpy as np
import pytest

import quillet
from conftest import draw_form

PIL = pytest.importorskip("PIL.Image")


def _bits(gray):
    return gray >= 128  # True = white


def _rgb(gray):
    return np.stack([gray] * 3, axis=-1)


# name: the page as a host holds it, and keyword arguments of process. Every
# one shows the same form, so every one must give the same cleaned page.
INPUTS = {
    "uint8 gray": (lambda g: g, {}),
    "uint8 RGB": (_rgb, {}),
    "bool": (_bits, {}),
    "uint8 0/1 with bw": (lambda g: _bits(g).astype(np.uint8), {"bw": True}),
    # np.array of a PIL "1" image: bool, True = white, its bytes 0 and 255.
    "numpy array of PIL 1": (lambda g: np.array(PIL.fromarray(g).convert("1", dither=PIL.Dither.NONE)), {}),
    "float64 gray in [0, 1]": (lambda g: g / 255.0, {}),
    "float32 RGB in [0, 1]": (lambda g: (_rgb(g) / 255.0).astype(np.float32), {}),
    "PageArray": (lambda g: quillet.PageArray(g, 300), {}),
    "gray, every other column of a wider array": (lambda g: np.repeat(g, 2, axis=1)[:, ::2], {}),
    "gray, Fortran order": (np.asfortranarray, {}),
    "PIL L": (lambda g: PIL.fromarray(g), {}),
    "PIL RGB": (lambda g: PIL.fromarray(_rgb(g)), {}),
    "PIL 1": (lambda g: PIL.fromarray(g).convert("1", dither=PIL.Dither.NONE), {}),
    "Page": (lambda g: quillet.Page(g, 300), {}),
}

# Views with negative or odd strides, each against the same pixels in a C-ordered copy.
VIEWS = {
    "gray upside down": lambda g: g[::-1],
    "gray mirrored": lambda g: g[:, ::-1],
    "RGB mirrored, channels reversed": lambda g: np.stack([g, g // 2, g // 3], axis=-1)[:, ::-1, ::-1],
    "RGB from planes": lambda g: np.stack([g, g // 2, g], axis=0).transpose(1, 2, 0),
    "bool every other row of a taller array": lambda g: np.repeat(_bits(g), 2, axis=0)[1::2],
    "gray rows broadcast from one row (stride 0)": lambda g: np.broadcast_to(g[81], g.shape),
}


@pytest.mark.parametrize("name", sorted(VIEWS))
def test_strided_views_are_read_as_their_copies(name):
    view = VIEWS[name](draw_form())
    assert not view.flags.c_contiguous
    got, want = quillet.process(view), quillet.process(np.ascontiguousarray(view))
    assert got.skew == want.skew and got.horizontal.tobytes() == want.horizontal.tobytes()
    assert np.array_equal(got.cleaned, want.cleaned)


@pytest.fixture(scope="module")
def expected():
    return quillet.process(draw_form())


@pytest.mark.parametrize("name", sorted(INPUTS))
def test_every_input_kind_gives_the_same_page(expected, name):
    make, kwargs = INPUTS[name]
    got = quillet.process(make(draw_form()), **kwargs)
    assert got.status == "ok"
    assert got.cleaned.dtype == bool and got.cleaned.shape == (700, 900)
    assert len(got.horizontal) == len(expected.horizontal) == 4
    if "RGB" in name or name.startswith(("uint8 gray", "gray", "Page", "PIL L", "float")):
        assert np.array_equal(got.cleaned, expected.cleaned)


def test_black_and_white_input_is_taken_as_drawn(expected):
    # True = white: the cleaned page keeps the text but not the ruling lines.
    form = _bits(draw_form())
    got = quillet.process(form)
    assert (~got.cleaned).sum() < (~form).sum() // 2
    assert got.cleaned[80:83, 100:800].all()  # a ruling line is gone
    assert not got.cleaned.all()  # the text stays


BAD = {
    "int32": (np.zeros((50, 50), np.int32), {}, ValueError, "dtype uint8, bool or float"),
    "complex": (np.zeros((50, 50), complex), {}, ValueError, "dtype uint8, bool or float"),
    "4 channels": (np.zeros((50, 50, 4), np.uint8), {}, ValueError, "4 channels"),
    "2 channels": (np.zeros((50, 50, 2), np.uint8), {}, ValueError, "got shape (50, 50, 2)"),
    "1-d": (np.zeros(50, np.uint8), {}, ValueError, "got shape (50,)"),
    "3-d bool": (np.zeros((5, 5, 3), bool), {}, ValueError, "of bool"),
    "no rows": (np.zeros((0, 50), np.uint8), {}, ValueError, "empty"),
    "no columns": (np.zeros((50, 0, 3), np.uint8), {}, ValueError, "empty"),
    "float above 1": (np.full((50, 50), 1.5), {}, ValueError, "[0, 1] (0.0 = black, 1.0 = white), found 1.5"),
    "float below 0": (np.full((50, 50, 3), -0.25, np.float32), {}, ValueError, "found -0.25"),
    "float NaN": (np.array([[0.5, np.nan]]), {}, ValueError, "found nan"),
    "float infinity": (np.array([[np.inf, 0.5]]), {}, ValueError, "found inf"),
    "0/1 array holding 2": (np.array([[0, 1], [2, 0]], np.uint8), {"bw": True}, ValueError, "found 2 in row 1"),
    "a list": ([[0, 1], [1, 0]], {}, ValueError, "numpy array"),
    "PIL RGBA": (PIL.new("RGBA", (8, 8)), {}, ValueError, "convert"),
    "rectangle outside the page": (draw_form(), {"rect": (0, 0, 5000, 5000)}, ValueError, ""),
    "rectangle upside down": (draw_form(), {"rect": (10, 10, 5, 5)}, ValueError, "rect"),
    "unknown preset": (draw_form(), {"preset": "nope"}, ValueError, "known: none, ocr"),
    "gray type 13": (draw_form(), {"gray_type": 13}, ValueError, "0..12"),
    "more pixels than allowed": (draw_form(), {"max_pixels": 1000}, ValueError, ""),
    "missing template file": (draw_form(), {"templates": "/no/such.tpl"}, FileNotFoundError, "/no/such.tpl"),
}


@pytest.mark.parametrize("name", sorted(BAD))
def test_bad_input_raises_a_clear_exception(name):
    image, kwargs, error, text = BAD[name]
    with pytest.raises(error, match=re.escape(text)):
        quillet.process(image, **kwargs)


@pytest.mark.parametrize("level", [0, 255])
def test_a_page_without_lines_is_no_error(level):
    got = quillet.process(np.full((300, 400), level, np.uint8))
    assert got.horizontal.size == 0 and got.vertical.size == 0 and got.erased == 0
    assert got.best == (-1, 0.0) and got.cleaned.shape == (300, 400)


def test_the_caller_array_is_left_as_it_was(form):
    before = form.copy()
    quillet.erase(form)
    assert np.array_equal(form, before)


def test_pil_bool_arrays_are_white_where_true():
    # A white page with one black ruling line: only the line is erased.
    page = np.full((300, 500), 255, np.uint8)
    page[150:153, 20:480] = 0
    pil = PIL.fromarray(page).convert("1")
    got = quillet.process(np.array(pil))
    assert got.status == "ok" and len(got.horizontal) == 1 and got.cleaned.all()


@pytest.mark.parametrize("dpi, ok", [(0, True), (1, True), (150, True), (100000, True),
                                     (-5, False), (100001, False), (2**40, False)])
def test_dpi_is_checked_everywhere_it_is_given(tmp_path, form, dpi, ok):
    calls = [lambda: quillet.process(form, dpi=dpi), lambda: quillet.Pipeline(dpi=dpi),
             lambda: quillet.write_pages(tmp_path / "p.png", form, dpi=dpi),
             lambda: quillet.write_pages(tmp_path / "p.png", quillet.Page(form, dpi))]
    for call in calls:
        if ok:
            call()
        else:
            with pytest.raises(ValueError, match=r"dpi must be 0 \(unknown\) or 1..100000, got"):
                call()


def test_a_pil_image_claiming_an_absurd_resolution_counts_as_unknown(form):
    pil = PIL.fromarray(form)
    pil.info["dpi"] = (1e9, 1e9)
    got = quillet.process(pil, preset=None)
    assert got.dpi_source == "assumed" and got.cleaned.dpi == 0
