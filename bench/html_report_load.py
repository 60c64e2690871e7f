#!/usr/bin/env python3
"""Size and opening time of a large HTML batch report.

Makes a report of PAGES pages with build/release/bench/html-report-fill (each
page with its own thumbnail files), then opens it RUNS times in headless
Chromium, each time in a new browser, and prints the median times from the
navigation start: DOMContentLoaded, the load event, and the report drawn (its
records read and the first list page shown); then the time to filter to the
failures and to go to the last list page, and the bytes per page.

  bench/html_report_load.py [--pages 10000] [--runs 5] [--dir DIR] [--keep]
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python" / "tests"))
import report_browser  # noqa: E402


def report_bytes(path):
    files = [p for p in path.rglob("*") if p.is_file()]
    return len(files), sum(p.stat().st_size for p in files)


def click(driver, selector):
    """Milliseconds from a click to the end of the drawing it causes (the view changes through the fragment)."""
    from selenium.webdriver.support.ui import WebDriverWait

    start = driver.execute_script(
        "var t = performance.now(); document.querySelector(arguments[0]).click(); return t;", selector)
    WebDriverWait(driver, 30).until(lambda d: d.execute_script("return QR.renderedMs") > start)
    return driver.execute_script("return QR.renderedMs") - start


def open_once(index):
    driver = report_browser.start()
    try:
        driver.get(index.as_uri())
        assert report_browser.wait_ready(driver, timeout=60) == "ready"
        nav = driver.execute_script(
            "var n = performance.getEntriesByType('navigation')[0];"
            "return [n.domContentLoadedEventEnd, n.loadEventEnd, QR.readyMs];")
        cards = len(driver.find_elements("css selector", "#cards .card"))
        t = [click(driver, ".filters button[data-filter='failed']"), click(driver, ".pager button[data-go='last']"),
             len(driver.find_elements("css selector", "#cards .card"))]
        return nav, cards, t
    finally:
        driver.quit()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--pages", type=int, default=10000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--dir", help="where the report goes (default: a temporary directory)")
    ap.add_argument("--keep", action="store_true", help="keep the report")
    ap.add_argument("--fill", default=str(ROOT / "build" / "release" / "bench" / "html-report-fill"))
    args = ap.parse_args()
    why = report_browser.missing_reason()
    if why:
        sys.exit(why)
    base = pathlib.Path(args.dir) if args.dir else pathlib.Path(tempfile.mkdtemp(prefix="quillet-report-"))
    report = base / "report"
    if report.exists():
        shutil.rmtree(report)
    subprocess.run([args.fill, str(report), str(args.pages)], check=True)
    files, size = report_bytes(report)
    thumbs = list((report / "thumbs").iterdir())
    print(f"{args.pages} pages: {files} files, {size / 1e6:.1f} MB, {size / args.pages / 1024:.1f} KB per page "
          f"(largest thumbnail {max(p.stat().st_size for p in thumbs) / 1024:.1f} KB, "
          f"records {report_bytes(report / 'data')[1] / args.pages:.0f} bytes per page)")
    runs = [open_once(report / "index.html") for _ in range(args.runs)]
    for (nav, cards, t), k in zip(runs, range(1, len(runs) + 1)):
        print(f"run {k}: DOMContentLoaded {nav[0]:.0f} ms, load {nav[1]:.0f} ms, drawn {nav[2]:.0f} ms, "
              f"{cards} cards; failures filter {t[0]:.0f} ms, last list page {t[1]:.0f} ms ({t[2]} cards)")
    med = [statistics.median(r[0][i] for r in runs) for i in range(3)]
    inter = [statistics.median(r[2][i] for r in runs) for i in range(2)]
    print(f"median of {args.runs}: DOMContentLoaded {med[0]:.0f} ms, load {med[1]:.0f} ms, drawn {med[2]:.0f} ms; "
          f"failures filter {inter[0]:.0f} ms, last list page {inter[1]:.0f} ms")
    if not args.keep and not args.dir:
        shutil.rmtree(base)
    else:
        print(f"report: {report / 'index.html'}")


if __name__ == "__main__":
    main()
