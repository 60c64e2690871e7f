"""Python's results equal the C++ pipeline's on the same drawn pages, byte for byte."""

import numpy as np
import pytest

import quillet
from conftest import load_packed, load_page, load_result

# name: the reference program's case; options as it ran them.
CASES = {
    "bw": {},
    "gray": {},
    "rgb": {},
    "rgb-gray6-deskew": {"gray_type": 6, "deskew": True},
}


@pytest.mark.parametrize("name", sorted(CASES))
def test_results_equal_the_cpp_pipeline(reference, name):
    page = load_page(reference / f"{name}.page")
    want = load_result(reference / f"{name}.result")
    got = quillet.process(page, str(reference / "templates.tpl"), dpi=300, **CASES[name])

    assert got.status == want["status"]
    assert got.detected == bool(want["detected"])
    assert got.skew == want["skew"]  # exact: the same double
    assert got.erased == want["erased"]
    for direction in ("horizontal", "vertical"):
        assert [tuple(line) for line in getattr(got, direction).tolist()] == want[direction]
    assert got.ranking.tolist() == want["ranking"]
    assert len(want["ranking"]) == 2 and want["ranking"][0][0] == 3  # the page's own form wins
    assert np.array_equal(np.packbits(~got.cleaned, axis=1), load_packed(reference / f"{name}.cleaned"))
