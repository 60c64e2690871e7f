"""Headless Chromium driven by Selenium, for the tests of the HTML batch report."""

import shutil

CHROMIUM = ("chromium", "chromium-browser")
DRIVER = "chromedriver"
MISSING = ("the HTML report's browser test needs Chromium, chromium-driver and python3-selenium "
           "(Debian packages chromium, chromium-driver, python3-selenium; scripts/install-deps.sh installs them)")


def missing_reason():
    """Why the browser cannot be driven here, or None when it can."""
    try:
        import selenium  # noqa: F401
    except ImportError:
        return MISSING + ": selenium is not importable"
    if not any(shutil.which(name) for name in CHROMIUM):
        return MISSING + ": no chromium on PATH"
    if not shutil.which(DRIVER):
        return MISSING + ": no chromedriver on PATH"
    return None


def start(width=1400, height=1000):
    """A headless Chromium that reads local files, without network."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--no-first-run", "--disable-extensions", f"--window-size={width},{height}"):
        options.add_argument(arg)
    binary = next((shutil.which(n) for n in CHROMIUM if shutil.which(n)), None)
    if binary:
        options.binary_location = binary
    return webdriver.Chrome(service=Service(shutil.which(DRIVER)), options=options)


def wait_ready(driver, timeout=30):
    """Waits until the report has read its records; returns the body's state."""
    from selenium.webdriver.support.ui import WebDriverWait

    WebDriverWait(driver, timeout).until(lambda d: d.execute_script("return document.body.dataset.state") != "loading")
    return driver.execute_script("return document.body.dataset.state")
