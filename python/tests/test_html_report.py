"""The batch's HTML report in a real browser: a small batch of drawn pages, an
unreadable file and a blank page, cleaned with `quillet erase --html`, then read
in headless Chromium: the counts, the failures filter, the order, a page opened."""

import json
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

from conftest import draw_form
import report_browser

ROOT = pathlib.Path(__file__).resolve().parents[2]


def _tool():
    named = os.environ.get("QUILLET_TOOL")
    if named:
        return named
    built = ROOT / "build" / "release" / "quillet"
    return str(built) if built.exists() else shutil.which("quillet")


@pytest.fixture(scope="module")
def batch(tmp_path_factory):
    """The report of a batch: 3 drawn pages, a file that is no image, a blank page."""
    tool = _tool()
    if not tool:
        pytest.skip("the quillet tool is not built (build/release/quillet)")
    from PIL import Image

    root = tmp_path_factory.mktemp("html-report")
    scans = root / "scans"
    scans.mkdir()
    for i, name in enumerate(["form-a.png", "form-b.png", "form-c.png"]):
        Image.fromarray(draw_form(seed=i, height=700 + 100 * i)).save(scans / name)
    (scans / "junk.png").write_bytes(b"this is not an image")
    Image.fromarray(np.full((700, 900), 240, np.uint8)).save(scans / "blank.png")
    run = subprocess.run([tool, "erase", "--out-dir", str(root / "clean"), "--html", str(root / "report"),
                          "--report", str(root / "report.jsonl"), "--quiet", str(scans)],
                         capture_output=True, text=True)
    assert run.returncode == 3, run.stderr  # the unreadable file
    assert "junk.png" in run.stderr
    lines = {(j["file"], j.get("page")): j for j in map(json.loads, open(root / "report.jsonl"))}
    return root, lines


@pytest.fixture(scope="module")
def browser():
    why = report_browser.missing_reason()
    if why:
        pytest.skip(why)
    driver = report_browser.start()
    yield driver
    driver.quit()


def _cards(driver):
    return driver.find_elements("css selector", "#cards .card")


def _open(driver, root, fragment=""):
    driver.get((root / "report" / "index.html").as_uri() + fragment)
    assert report_browser.wait_ready(driver) == "ready"


def test_report_files_are_small_and_local(batch):
    root, _ = batch
    report = root / "report"
    page = (report / "index.html").read_text()
    # Nothing is fetched from elsewhere.
    for word in ("http://", "https://", "//cdn", "@import", "url("):
        assert word not in page
    thumbs = sorted((report / "thumbs").iterdir())
    assert len(thumbs) == 8  # before and after of the 3 drawn pages and the blank one
    total = sum(p.stat().st_size for p in thumbs) + sum(p.stat().st_size for p in (report / "data").iterdir())
    assert total / 4 < 40 * 1024
    from PIL import Image

    before = np.asarray(Image.open(report / "thumbs" / "000002-b.png").convert("RGB")).astype(int)
    assert before.shape[1] == 200
    red = (before[..., 0] == 230) & (before[..., 1] == 0) & (before[..., 2] == 0)
    blue = (before[..., 0] == 0) & (before[..., 1] == 60) & (before[..., 2] == 230)
    assert red.sum() > 100 and blue.sum() > 100


def test_counts_failures_filter_and_order(batch, browser):
    root, _ = batch
    _open(browser, root)
    summary = browser.find_element("id", "summary").text
    assert "5 pages: 3 ok, 1 failed, 1 with nothing found, 0 skipped" in summary
    assert "incomplete" not in summary
    buttons = {b.get_attribute("data-filter"): b.text for b in browser.find_elements("css selector", ".filters button")}
    assert buttons["all"] == "All (5)"
    assert buttons["failed"] == "Failed (1)"
    assert buttons["nothing"] == "Nothing found (1)"
    assert buttons["ok"] == "OK (3)"
    # Problems first: the failure, then the page with nothing found, then the others in input order.
    problems = browser.find_elements("css selector", "#problems tbody tr")
    assert [r.find_elements("css selector", "td")[1].text.split("/")[-1] for r in problems] == ["junk.png", "blank.png"]
    names = [c.find_element("css selector", ".name").text for c in _cards(browser)]
    assert names == ["junk.png", "blank.png", "form-a.png", "form-b.png", "form-c.png"]

    browser.find_element("css selector", ".filters button[data-filter='failed']").click()
    cards = _cards(browser)
    assert len(cards) == 1
    assert cards[0].find_element("css selector", ".name").text == "junk.png"
    assert "not an image file" in cards[0].find_element("css selector", ".reason").text
    assert "filter=failed" in browser.current_url

    browser.find_element("css selector", ".filters button[data-filter='ok']").click()
    assert len(_cards(browser)) == 3
    from selenium.webdriver.support.ui import Select

    Select(browser.find_element("id", "sort")).select_by_value("most")
    shown = [c.get_attribute("data-n") for c in _cards(browser)]
    lines = browser.execute_script(
        "return Array.from(document.querySelectorAll('#cards .card .figs')).map(function (p) {"
        " var m = p.textContent.match(/^(\\d+) horizontal \u00b7 (\\d+) vertical/); return +m[1] + +m[2]; });")
    assert lines == sorted(lines, reverse=True) and len(shown) == 3
    # The view survives a reload: it is kept in the address.
    browser.refresh()
    assert report_browser.wait_ready(browser) == "ready"
    assert browser.find_element("id", "sort").get_attribute("value") == "most"
    assert len(_cards(browser)) == 3


def test_a_page_opens_with_its_figures_pictures_and_files(batch, browser):
    root, lines = batch
    _open(browser, root, "#filter=ok")
    card = _cards(browser)[0]
    name = card.find_element("css selector", ".name").text
    card.find_element("css selector", ".thumbs").click()
    detail = browser.find_element("id", "detail")
    assert detail.is_displayed()
    assert detail.find_element("css selector", "h2").text.endswith(name)
    line = lines[(str(root / "scans" / name), 1)]
    figures = {r.find_element("css selector", "th").text: r.find_element("css selector", "td").text
               for r in detail.find_elements("css selector", "table.figures tr")}
    assert figures["Status"] == "ok"
    assert figures["Horizontal lines"] == str(line["horizontal"])
    assert figures["Vertical lines"] == str(line["vertical"])
    assert figures["Lines erased"] == str(line["erased"])
    assert figures["Size"] == f"{line['width']} \u00d7 {line['height']} pixels"
    # Both pictures loaded, and the link goes to the cleaned file.
    widths = browser.execute_script(
        "return ['.big-b', '.big-a'].map(function (s) { var i = document.querySelector('#detail ' + s);"
        " return i && i.complete ? i.naturalWidth : 0; });")
    assert widths == [200, 200]
    href = detail.find_element("css selector", "a.output").get_attribute("href")
    assert href == (root / "clean" / name).with_suffix(".tif").as_uri()
    assert (root / "clean" / name).with_suffix(".tif").exists()
    shot = pathlib.Path(os.environ.get("QUILLET_REPORT_SCREENSHOTS", root))
    shot.mkdir(parents=True, exist_ok=True)
    browser.save_screenshot(str(shot / "report-detail.png"))
    from selenium.webdriver.common.keys import Keys

    browser.find_element("tag name", "body").send_keys(Keys.ESCAPE)
    assert not detail.is_displayed()
    browser.save_screenshot(str(shot / "report-index.png"))


def test_a_report_whose_run_stopped_early_still_opens(batch, browser, tmp_path):
    root, _ = batch
    copy = tmp_path / "report"
    shutil.copytree(root / "report", copy)
    text = (copy / "data" / "summary.js").read_text().replace('"complete":true', '"complete":false')
    (copy / "data" / "summary.js").write_text(text)
    browser.get((copy / "index.html").as_uri())
    assert report_browser.wait_ready(browser) == "ready"
    assert "incomplete" in browser.find_element("id", "summary").text
    assert len(_cards(browser)) == 5


@pytest.mark.parametrize("args, code, message", [
    (["IN", "OUT.tif", "--html", "REPORT"], 2, "--html wants the batch form"),
    (["--out-dir", "CLEAN", "--html", "FILE/report", "IN"], 3, "file/report/data': no such directory"),
])
def test_html_report_errors(tmp_path, args, code, message):
    tool = _tool()
    if not tool:
        pytest.skip("the quillet tool is not built (build/release/quillet)")
    from PIL import Image

    Image.fromarray(draw_form()).save(tmp_path / "in.png")
    (tmp_path / "file").write_text("a file, not a directory")
    names = {"IN": "in.png", "OUT.tif": "out.tif", "REPORT": "report", "CLEAN": "clean", "FILE/report": "file/report"}
    run = subprocess.run([tool, "erase"] + [str(tmp_path / names[a]) if a in names else a for a in args],
                         capture_output=True, text=True)
    assert run.returncode == code, run.stderr
    assert message in run.stderr
