"""Gray conversion (13 types) and binarization (every method) on their own."""

import numpy as np
import pytest

import quillet
from conftest import draw_form


def test_luminance_of_pure_colours():
    rgb = np.array([[[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255], [128, 128, 128]]], np.uint8)
    assert quillet.to_gray(rgb).tolist() == [[76, 149, 29, 255, 127]]


@pytest.mark.parametrize("type_", range(13))
def test_every_gray_type_turns_colour_into_gray(type_):
    rgb = np.stack([draw_form()] * 3, axis=-1)
    rgb[..., 2] //= 2  # a colour cast, so that the types differ
    gray = quillet.to_gray(rgb, type_)
    assert gray.dtype == np.uint8 and gray.shape == (700, 900)


def test_a_red_printed_form_loses_its_printing_with_a_dropout_type():
    page = np.full((200, 300, 3), 240, np.uint8)
    page[100:104, 20:280] = (230, 40, 40)  # a red line
    assert quillet.to_gray(page, 0)[101, 100] < 128
    assert quillet.to_gray(page, 5)[101, 100] == 255  # red ink drops out


@pytest.mark.parametrize("method", [0, 1, 2, 3, 5, 6, 7])
def test_every_binarization_method_gives_a_black_and_white_page(method):
    gray = draw_form()
    bw = quillet.binarize(gray, method)
    assert bw.dtype == bool and bw.shape == gray.shape
    assert bw[40, 40]  # the margin stays white (True)
    if method != 0:  # the mode threshold leaves this two-level page all white
        assert not bw[81, 100]  # a line pixel is black


@pytest.mark.parametrize("call, text", [
    (lambda: quillet.to_gray(draw_form()), "RGB"),
    (lambda: quillet.to_gray(np.zeros((4, 4, 3), np.uint8), 13), "0..12"),
    (lambda: quillet.binarize(draw_form(), 4), "method"),
    (lambda: quillet.binarize(draw_form() > 9), "already"),
])
def test_bad_arguments_raise_value_error(call, text):
    with pytest.raises(ValueError, match=text):
        call()


def test_everything_public_has_help():
    for name in quillet.__all__:
        assert getattr(quillet, name).__doc__, name
    assert "gray_type" in quillet.Pipeline.__doc__ and "off_skew" in quillet.Result.__doc__
