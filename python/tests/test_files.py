"""Pages of files: every page of a multi-page TIFF in and out, single-page formats, failures."""

import numpy as np
import pytest

import quillet
from conftest import draw_form


@pytest.mark.parametrize("suffix", [".tif", ".pdf"])
def test_a_multi_page_file_keeps_every_page_in_order_with_its_resolution(tmp_path, suffix):
    pages = [quillet.Page(draw_form(seed=s) >= 128, 200 + 100 * s) for s in range(3)]
    path = tmp_path / f"three{suffix}"
    quillet.write_pages(path, pages)
    back = quillet.read_pages(path)
    assert [p.dpi for p in back] == [200, 300, 400]
    for want, got in zip(pages, back):
        assert got.image.dtype == bool and np.array_equal(got.image, want.image)


@pytest.mark.parametrize("suffix", [".png", ".tif", ".bmp", ".pgm"])
def test_gray_pages_come_back_as_written(tmp_path, suffix):
    gray = draw_form()
    quillet.write_pages(tmp_path / f"page{suffix}", gray)
    (back,) = quillet.read_pages(tmp_path / f"page{suffix}")
    assert back.image.dtype == np.uint8 and np.array_equal(back.image, gray)


def test_colour_pages_come_back_as_rgb(tmp_path):
    rgb = np.zeros((40, 60, 3), np.uint8)
    rgb[..., 0] = 200  # red
    rgb[10:20, :, 2] = 90
    quillet.write_pages(tmp_path / "c.png", rgb)
    (back,) = quillet.read_pages(tmp_path / "c.png")
    assert np.array_equal(back.image, rgb)


def test_the_cleaned_pages_of_a_file_go_to_one_tiff(tmp_path):
    quillet.write_pages(tmp_path / "in.tif", [draw_form(seed=1), draw_form(seed=2)])
    cleaned = [quillet.erase(p) for p in quillet.read_pages(tmp_path / "in.tif")]
    quillet.write_pages(tmp_path / "out.tif", cleaned)
    assert [p.image.shape for p in quillet.read_pages(tmp_path / "out.tif")] == [(700, 900)] * 2


def test_reading_failures_name_the_file_and_the_reason(tmp_path):
    with pytest.raises(FileNotFoundError):
        quillet.read_pages(tmp_path / "missing.tif")
    broken = tmp_path / "broken.png"
    broken.write_bytes(b"not an image at all")
    with pytest.raises(OSError, match="broken.png"):
        quillet.read_pages(broken)
    quillet.write_pages(tmp_path / "big.png", draw_form())
    with pytest.raises(OSError, match="big.png"):
        quillet.read_pages(tmp_path / "big.png", max_pixels=1000)


def test_writing_failures_leave_nothing_behind(tmp_path):
    with pytest.raises(ValueError, match="only TIFF"):
        quillet.write_pages(tmp_path / "two.png", [draw_form(), draw_form()])
    with pytest.raises(ValueError, match="extension"):
        quillet.write_pages(tmp_path / "page.xyz", draw_form())
    with pytest.raises(ValueError, match="no pages"):
        quillet.write_pages(tmp_path / "none.tif", [])
    with pytest.raises(OSError, match="no-dir"):
        quillet.write_pages(tmp_path / "no-dir" / "page.tif", draw_form())
    assert sorted(p.name for p in tmp_path.iterdir()) == []


def test_writing_over_the_input_is_safe(tmp_path):
    path = tmp_path / "page.tif"
    quillet.write_pages(path, draw_form())
    quillet.write_pages(path, quillet.erase(quillet.read_pages(path)[0]))
    (back,) = quillet.read_pages(path)
    assert back.image.dtype == bool
