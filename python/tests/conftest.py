"""Shared fixtures: the C++ reference results on drawn pages, and small pages drawn here."""

import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import quillet

# Worker processes of a local Dask cluster import quillet from the same place.
_package_root = str(pathlib.Path(quillet.__file__).resolve().parent.parent)
if _package_root not in os.environ.get("PYTHONPATH", "").split(os.pathsep):
    os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (_package_root, os.environ.get("PYTHONPATH")) if p)


def _reference_program():
    named = os.environ.get("QUILLET_PYREF")
    if named:
        return named
    staged = pathlib.Path(quillet.__file__).resolve().parent.parent / "quillet-pyref"
    return str(staged) if staged.exists() else shutil.which("quillet-pyref")


def load_page(path):
    """A page file of the reference program as the array Python hosts pass."""
    with open(path, "rb") as f:
        magic, w, h, bpp, stride = f.readline().split()
        assert magic == b"QPAGE"
        w, h, bpp, stride = int(w), int(h), int(bpp), int(stride)
        rows = np.frombuffer(f.read(), np.uint8).reshape(h, stride)
    if bpp == 8:
        return rows[:, :w].copy()
    if bpp == 24:
        return rows[:, : 3 * w].reshape(h, w, 3)[..., ::-1].copy()  # blue-green-red to RGB
    return ~np.unpackbits(rows, axis=1)[:, :w].astype(bool)  # set bits are black; True = white here


def load_packed(path):
    """The rows of a 1-bit page file, packed as the library keeps them, without padding."""
    with open(path, "rb") as f:
        _, w, h, _, stride = f.readline().split()
        rows = np.frombuffer(f.read(), np.uint8).reshape(int(h), int(stride))
    return rows[:, : (int(w) + 7) // 8]


def load_result(path):
    """The C++ pipeline's result written by the reference program."""
    out = {"horizontal": [], "vertical": [], "ranking": []}
    for line in open(path):
        key, *v = line.split()
        if key == "line":
            fields = [int(x) for x in v[1:7]] + [float.fromhex(x) for x in v[7:10]] + [int(x) for x in v[10:]]
            out["horizontal" if v[0] == "h" else "vertical"].append(tuple(fields))
        elif key == "rank":
            out["ranking"].append((int(v[0]), float.fromhex(v[1]), int(v[2])))
        elif key == "status":
            out["status"] = " ".join(v)
        elif key == "skew":
            out["skew"] = float.fromhex(v[0])
        else:
            out[key] = int(v[0])
    return out


@pytest.fixture(scope="session")
def reference(tmp_path_factory):
    """Directory with the reference program's pages, results and template file."""
    program = _reference_program()
    if not program:
        pytest.skip("the reference program quillet-pyref is not built")
    out = tmp_path_factory.mktemp("reference")
    subprocess.run([program, "pages", str(out)], check=True)
    return out


def draw_form(height=700, width=900, seed=0, ink=20, paper=235):
    """A gray page with a ruled table and a few text-like blobs."""
    rng = np.random.default_rng(seed)
    page = np.full((height, width), paper, np.uint8)
    for y in range(80, height - 60, 140):
        page[y : y + 3, 60 : width - 60] = ink
    for x in (60, width // 2, width - 63):
        page[80 : 80 + 140 * ((height - 140) // 140), x : x + 3] = ink
    for _ in range(40):
        y, x = rng.integers(90, height - 90), rng.integers(70, width - 90)
        page[y : y + 18, x : x + 4] = ink
        page[y + 8 : y + 11, x : x + 12] = ink
    return page


@pytest.fixture
def form():
    return draw_form()
