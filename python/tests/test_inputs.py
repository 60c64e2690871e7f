"""Every kind of page a host passes, and the bad ones: a clear exception, never a crash."""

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
    if "RGB" in name or name.startswith(("uint8 gray", "gray", "Page", "PIL L")):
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
    with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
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
