"""Profile keys as keyword arguments: the same detection as the keys in a profile
file, over the preset's values, and a ValueError for names and values they cannot be."""

import numpy as np
import pytest

import quillet
import quillet.cluster


def box_with_dashed_rule():
    """A box with a dashed rule across it, 40 pixels on and 18 off: the detector's
    own defaults (preset=None) bridge gaps up to 15 pixels, the "ocr" preset up to 20."""
    page = np.full((800, 1400), 235, np.uint8)
    for y in (100, 700):
        page[y : y + 3, 100:1301] = 20
    for x in (100, 1300):
        page[100:701, x : x + 3] = 20
    for x in range(100, 1301, 58):
        page[400:402, x : min(x + 40, 1301)] = 20
    return page


def same_detection(a, b):
    return (
        a.status == b.status
        and np.array_equal(a.horizontal, b.horizontal)
        and np.array_equal(a.vertical, b.vertical)
        and a.skew == b.skew
        and np.array_equal(a.cleaned, b.cleaned)
    )


@pytest.mark.parametrize(
    "keys, written",
    [
        ({"MaxGap": 20}, "MaxGap=20"),  # the dashed rule is found
        ({"MinHorLineLength": "5000"}, "MinHorLineLength=5000"),  # no horizontal line is that long
        ({"maxlinewidth": 2}, "MaxLineWidth=2"),  # names in any case, as in the file
    ],
)
def test_keyword_keys_detect_as_the_same_keys_in_a_profile_file(tmp_path, keys, written):
    page = box_with_dashed_rule()
    profile = tmp_path / "one.ini"
    profile.write_text("[Parameters]\n" + written + "\n")
    want = quillet.process(page, profile=profile, preset=None)
    assert not same_detection(want, quillet.process(page, preset=None))
    assert same_detection(quillet.process(page, preset=None, **keys), want)
    assert same_detection(quillet.Pipeline(preset=None, **keys).process(page), want)


def test_a_keyword_key_beats_the_preset_and_the_profile_file(tmp_path):
    page = box_with_dashed_rule()
    assert len(quillet.detect(page, preset=None).horizontal) == 2
    assert len(quillet.detect(page, preset="ocr").horizontal) == 3
    assert len(quillet.detect(page, preset="ocr", MaxGap=15).horizontal) == 2
    profile = tmp_path / "wide.ini"
    profile.write_text("[Parameters]\nMaxGap=20\n")
    assert same_detection(quillet.process(page, profile=profile, preset=None, MaxGap=15), quillet.process(page, preset=None))
    # Every function takes them.
    assert np.array_equal(quillet.erase(page, profile=profile, preset=None, MaxGap=15), quillet.erase(page, preset=None))
    assert not np.array_equal(quillet.erase(page, profile=profile, preset=None), quillet.erase(page, preset=None))


def test_values_as_a_profile_file_holds_them(form):
    # RLS is a switch: 1 on (the default), anything else off.
    on = [quillet.process(form, RLS=v) for v in (True, 1, "1", np.int8(1))]
    off = [quillet.process(form, RLS=v) for v in (False, 0, "0", np.int64(0))]
    assert all(same_detection(r, on[0]) for r in on) and same_detection(on[0], quillet.process(form))
    assert all(same_detection(r, off[0]) for r in off) and not same_detection(off[0], on[0])
    # Options (keys included) make an equal Pipeline again.
    p = quillet.Pipeline(preset="ocr", MaxGap=15, ScaleWithDpi=True)
    assert p.options["MaxGap"] == "15" and p.options["ScaleWithDpi"] == "1"
    assert quillet.Pipeline(**p.options).options == p.options


@pytest.mark.parametrize(
    "keys, message",
    [
        ({"MaxGap": 2.5}, "takes an int or a str, got float"),
        ({"MaxGap": None}, "got NoneType"),
        ({"MaxGap": [20]}, "got list"),
        ({"MaxGap": ""}, "needs a value"),
        ({"MaxGapp": 20}, "unknown option or profile key 'MaxGapp'"),
        ({"PageDpi": 300}, "'PageDpi'"),  # the resolution is the dpi option
        ({"gray_typ": 1}, "unknown option or profile key 'gray_typ'"),
    ],
)
def test_names_and_values_that_cannot_be_profile_keys(keys, message):
    with pytest.raises(ValueError, match=message):
        quillet.Pipeline(**keys)
    with pytest.raises(ValueError, match=message):
        quillet.erase(box_with_dashed_rule(), **keys)


def test_profile_keys_lists_the_default_keys_then_the_presets():
    keys = quillet.profile_keys()
    assert keys[:8] == [
        "ValleyGrayDepth", "MinHorLineLength", "MinVerLineLength", "MaxLineWidth",
        "FilterSmallDSCC", "RLS", "HasSlantLine", "MaxGap",
    ]
    assert "ScaleWithDpi" in keys and len(set(keys)) == len(keys)
    for name in keys:
        quillet.Pipeline(**{name: 0})


def test_map_files_refuses_an_unknown_key_before_any_work(tmp_path):
    with pytest.raises(ValueError, match="MaxGapp"):
        quillet.cluster.map_files(None, [], tmp_path / "out", MaxGapp=20)
    assert not (tmp_path / "out").exists()
