"""Files mapped over a local Dask cluster: the same bytes as a serial run, failures reported."""

import os

import numpy as np
import pytest

import quillet
import quillet.cluster
from conftest import draw_form

distributed = pytest.importorskip("distributed")


@pytest.fixture
def folder(tmp_path):
    """A small folder: gray, colour, a two-page TIFF, a page in a subfolder, a broken file."""
    src = tmp_path / "in"
    (src / "sub").mkdir(parents=True)
    quillet.write_pages(src / "a.png", draw_form(seed=1))
    quillet.write_pages(src / "b.png", np.stack([draw_form(seed=2)] * 3, axis=-1))
    quillet.write_pages(src / "two.tif", [draw_form(seed=3), draw_form(seed=4) >= 128])
    quillet.write_pages(src / "sub" / "c.tif", draw_form(seed=5))
    (src / "broken.png").write_bytes(b"\x89PNG truncated")
    (src / "notes.txt").write_text("not a page")
    return src


def _without_times(reports):
    return [{k: v for k, v in r.items() if k != "time_ms"} for r in reports]


def _tree(root):
    return {os.path.relpath(os.path.join(d, n), root): open(os.path.join(d, n), "rb").read()
            for d, _, names in os.walk(root) for n in names}


def test_a_cluster_gives_the_serial_outputs_and_reports(folder, tmp_path):
    serial = quillet.cluster.map_files(None, folder, tmp_path / "serial", recursive=True)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        spread = quillet.cluster.map_files(client, folder, tmp_path / "spread", recursive=True)

    assert _tree(tmp_path / "serial") == _tree(tmp_path / "spread")  # byte for byte
    assert sorted(_tree(tmp_path / "serial")) == ["a.tif", "b.tif", os.path.join("sub", "c.tif"), "two.tif"]
    strip = lambda reports: [dict(r, output=r["output"] and os.path.basename(r["output"]))
                             for r in _without_times(reports)]
    assert strip(serial) == strip(spread)
    pages = [(os.path.basename(r["file"]), r["page"], r["status"]) for r in spread]
    # A folder's own files first, then its subfolders'.
    assert pages == [("a.png", 1, "ok"), ("b.png", 1, "ok"), ("broken.png", 0, "file error"),
                     ("two.tif", 1, "ok"), ("two.tif", 2, "ok"), ("c.tif", 1, "ok")]
    broken = spread[2]
    assert "broken.png" in broken["reason"] and broken["output"] is None
    assert all(r["horizontal"] == 4 for r in spread if r["status"] == "ok")


def test_the_outputs_are_the_cleaned_pages(folder, tmp_path):
    quillet.cluster.map_files(None, [folder / "two.tif"], tmp_path / "out")
    got = quillet.read_pages(tmp_path / "out" / "two.tif")
    want = [quillet.erase(p) for p in quillet.read_pages(folder / "two.tif")]
    assert len(got) == 2 and all(np.array_equal(g.image, w) for g, w in zip(got, want))


def test_existing_outputs_are_skipped_when_asked(folder, tmp_path):
    first = quillet.cluster.map_files(None, folder, tmp_path / "out")
    again = quillet.cluster.map_files(None, folder, tmp_path / "out", skip_existing=True)
    assert [r["status"] for r in again] == ["skipped", "skipped", "file error", "skipped", "skipped"]
    # Not recursive: a, b, broken and the two pages of two.tif.
    assert [(os.path.basename(r["file"]), r["page"]) for r in first] == [
        ("a.png", 1), ("b.png", 1), ("broken.png", 0), ("two.tif", 1), ("two.tif", 2)]


def test_one_page_formats_get_one_file_per_page(folder, tmp_path):
    reports = quillet.cluster.map_files(None, [folder / "two.tif"], tmp_path / "out", suffix=".png")
    assert [os.path.basename(r["output"]) for r in reports] == ["two-p1.png", "two-p2.png"]
    assert [len(quillet.read_pages(r["output"])) for r in reports] == [1, 1]


def test_bad_options_and_missing_inputs_are_refused_before_any_work(folder, tmp_path):
    with pytest.raises(ValueError):
        quillet.cluster.map_files(None, folder, tmp_path / "out", preset="nope")
    with pytest.raises(FileNotFoundError):
        quillet.cluster.map_files(None, [folder / "nothing.png"], tmp_path / "out")
    assert not (tmp_path / "out").exists()


# The fields of the tool's JSON reports that a page report carries under the same names.
TOOL_FIELDS = {"file", "page", "status", "reason", "output", "width", "height", "skew", "horizontal", "vertical",
               "erased", "id", "score", "time_ms", "preset", "profile", "dpi", "dpi_source"}


def test_reports_carry_the_tool_field_names(folder, tmp_path):
    reports = quillet.cluster.map_files(None, folder, tmp_path / "out", recursive=True)
    assert all(list(r) == list(quillet.cluster.REPORT_FIELDS) for r in reports)
    assert TOOL_FIELDS <= set(quillet.cluster.REPORT_FIELDS) and "best_id" not in quillet.cluster.REPORT_FIELDS
    ok = reports[0]
    assert (ok["preset"], ok["profile"], ok["dpi"], ok["dpi_source"], ok["id"]) == ("ocr", None, 300, "file", -1)


@pytest.mark.parametrize("not_a_client", ["LocalCluster", "a str", "an object"])
def test_a_cluster_object_in_place_of_a_client_names_client_of_cluster(folder, tmp_path, not_a_client):
    def make():
        if not_a_client == "LocalCluster":
            return distributed.LocalCluster(n_workers=1, processes=False, dashboard_address=":0")
        return "tcp://scheduler:8786" if not_a_client == "a str" else object()
    thing = make()
    try:
        with pytest.raises(TypeError, match=r"Client\(cluster\)"):
            quillet.cluster.map_files(thing, folder, tmp_path / "out")
    finally:
        if hasattr(thing, "close"):
            thing.close()
    assert not (tmp_path / "out").exists()


@pytest.fixture
def odd_names(tmp_path):
    """A folder (given relatively, from tmp_path) whose files have names that are no UTF-8."""
    src = os.path.join(os.fsencode(tmp_path), b"scans", b"sub")
    os.makedirs(src)
    for name in (b"caf\xe9.png", b"b.png", b"\xff\xfe.tif"):
        quillet.write_pages(os.path.join(src, name), draw_form(seed=len(name)))
    return tmp_path


WANTED = sorted([b"b.tif", b"caf\xe9.tif", b"\xff\xfe.tif"])  # the outputs, as bytes


@pytest.mark.parametrize("inputs", ["scans/sub", b"scans/sub"])
def test_relative_paths_and_names_that_are_no_utf8_run_here(odd_names, monkeypatch, inputs):
    monkeypatch.chdir(odd_names)
    reports = quillet.cluster.map_files(None, inputs, "out")
    assert [r["status"] for r in reports] == ["ok"] * 3
    assert sorted(os.listdir(odd_names / "out")) == [os.fsdecode(n) for n in WANTED]
    for r in reports:
        assert os.path.isabs(r["file"]) and os.path.isabs(r["output"])
        assert os.path.exists(os.fsencode(r["file"])) and os.path.exists(os.fsencode(r["output"]))


def test_relative_paths_and_odd_names_on_a_cluster_working_elsewhere(odd_names, monkeypatch):
    # The workers start in this directory; the relative paths name files below another.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        monkeypatch.chdir(odd_names)
        reports = quillet.cluster.map_files(client, "scans/sub", "out")
        serial = quillet.cluster.map_files(None, "scans/sub", "serial")
    assert [(r["status"], r["reason"]) for r in reports] == [("ok", "")] * 3
    assert [os.fsencode(r["file"]) for r in reports] == [os.fsencode(r["file"]) for r in serial]
    assert sorted(os.listdir(os.path.join(os.fsencode(odd_names), b"out"))) == WANTED
