#!/usr/bin/env bash
# Installs the build and test dependencies with apt-get, only those that are missing.
# FreeType and the DejaVu (first half), URW, Liberation and FreeFont fonts (held-out half)
# draw the printed text of the quality corpus;
# Tesseract (English) reads the cleaned pages of the quality bench; OpenCV is the
# feature-point peer of the identification bench; Chromium with its
# driver and Selenium open the HTML batch report in its browser test.
set -euo pipefail

packages=(cmake ninja-build make g++ pkg-config libleptonica-dev libjpeg-dev libtiff-dev libcli11-dev
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev binutils time
          libfreetype-dev fonts-dejavu-core fonts-urw-base35 fonts-liberation fonts-freefont-ttf
          tesseract-ocr tesseract-ocr-eng libtesseract-dev
          pybind11-dev python3-dev python3-numpy python3-pytest python3-pil python3-dask python3-distributed
          python3-setuptools python3-wheel python3-pip python3-venv
          libhwy-dev libopencv-dev
          libqpdf-dev libpoppler-cpp-dev libjbig2dec0-dev libtiff-dev ocrmypdf poppler-utils
          clang libclang-rt-14-dev
          chromium chromium-driver python3-selenium)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
