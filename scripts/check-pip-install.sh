#!/usr/bin/env bash
# Installs the Python package offline into a fresh virtual environment that sees
# Debian's packages (numpy, pytest, dask), then runs the Python tests against the
# installed copy from outside the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
venv=build/venv
python=${PYTHON:-/usr/bin/python3}

rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
QUILLET_JOBS=${JOBS:-4} "$venv/bin/pip" install --quiet --no-build-isolation --no-index "$root"
cd "$venv"
installed=$(bin/python -c 'import quillet; print(quillet.__file__)')
case "$installed" in
  "$root/python/"*) echo "quillet was imported from the source tree: $installed" >&2; exit 1 ;;
esac
QUILLET_PYREF=${QUILLET_PYREF:-$root/build/release/python/quillet-pyref} \
  bin/python -m pytest -q -p no:cacheprovider -c "$root/pyproject.toml" --rootdir "$root" "$root/python/tests"
