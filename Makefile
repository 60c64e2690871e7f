# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PYTHON ?= /usr/bin/python3
RELEASE := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
# Seconds each fuzz target runs under `make fuzz`; FUZZ_PARALLEL targets run at once.
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
# More libFuzzer flags, e.g. FUZZ_FLAGS=-seed=1 for a run that repeats.
FUZZ_FLAGS ?=
SAMPLE := samples/form-a4-300dpi.png
FOLDER := samples/batch
OUT := samples/out

.PHONY: run test deps build build-asan build-tsan build-fuzz fuzz bench bench-quality bench-identify clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_BUILD_TESTS=OFF -DPython_EXECUTABLE=$(PYTHON) >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_SANITIZE=ON -DQUILLET_BUILD_BENCH=OFF >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

run: build
	@mkdir -p $(OUT)
	$(RELEASE)/make-sample-folder $(FOLDER)
	$(RELEASE)/quillet erase --out-dir $(OUT)/batch --report $(OUT)/batch-report.jsonl --html $(OUT)/batch-report $(FOLDER)
	$(RELEASE)/make-sample $(SAMPLE)
	$(RELEASE)/quillet detect $(SAMPLE) --overlay $(OUT)/form-overlay.png
	$(RELEASE)/quillet erase $(SAMPLE) $(OUT)/form-clean.tif
	$(RELEASE)/quillet erase $(SAMPLE) $(OUT)/form-clean-none.tif --preset none --overlay $(OUT)/form-overlay-none.png
	$(RELEASE)/quillet template $(SAMPLE) --id 1 --out $(OUT)/forms.tpl
	$(RELEASE)/quillet template $(SAMPLE) --id 1 --out $(OUT)/forms.tpl --describe $(OUT)/forms.json
	$(RELEASE)/quillet match $(SAMPLE) --templates $(OUT)/forms.tpl
	$(RELEASE)/quillet extract $(SAMPLE) --templates $(OUT)/forms.tpl --forms $(OUT)/forms.json --out-dir $(OUT)/fields --register
	@echo "cleaned folder: $(OUT)/batch (report: $(OUT)/batch-report.jsonl, to look at: $(OUT)/batch-report/index.html)"
	@echo "cleaned page (the ocr preset, the default): $(OUT)/form-clean.tif, overlay: $(OUT)/form-overlay.png"
	@echo "fields of the sample form: $(OUT)/fields (crops, form-a4-300dpi.fields.json; description: $(OUT)/forms.json)"
	@echo "with --preset none (the detector's own defaults): $(OUT)/form-clean-none.tif, overlay: $(OUT)/form-overlay-none.png"

# The batch runner's workers, one page on several threads and the task pool under
# ThreadSanitizer: a small build of the pipeline and platform tests only.
build-tsan: deps
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_SANITIZE_THREAD=ON -DQUILLET_BUILD_BENCH=OFF >/dev/null
	cmake --build $(TSAN) -j $(JOBS) --target test_pipeline test_platform

# The Python module loads into a plain interpreter, so its tests use the release
# build (in the tree, then installed by pip into a venv), not the sanitizer builds.
test: build build-asan build-tsan
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 $(TSAN)/tests/test_pipeline --gtest_filter='BatchTest.*:PageThreadsTest.*'
	TSAN_OPTIONS=halt_on_error=1 $(TSAN)/tests/test_platform --gtest_filter='TaskPoolTest.*'
	PYTHONPATH=$(RELEASE)/python $(PYTHON) -m pytest -q -p no:cacheprovider python/tests
	JOBS=$(JOBS) PYTHON=$(PYTHON) bash scripts/check-pip-install.sh

build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BUILD_FUZZ=ON \
	  -DQUILLET_BUILD_TESTS=OFF -DQUILLET_BUILD_BENCH=OFF >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_all

fuzz: build-fuzz
	bash fuzz/run_fuzzers.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_FLAGS)

bench: build
	@for b in $(RELEASE)/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done
	@$(MAKE) --no-print-directory bench-quality

# The quality bench on both halves of the drawn corpus: default and `ocr` preset side by side.
# QUALITY_ARGS passes more options, e.g. QUALITY_ARGS="--variant default --variant k:MyKey=1".
QUALITY_JOBS ?= 4
QUALITY_ARGS ?=
bench-quality: build
	$(RELEASE)/bench/quality/quality-bench --family both --summary --jobs $(QUALITY_JOBS) $(QUALITY_ARGS)

# The identification bench: drawn forms filled and scanned, matched against 24 and 1,000
# templates, beside the OpenCV feature-point peer. IDENTIFY_ARGS passes more options.
IDENTIFY_JOBS ?= 6
IDENTIFY_ARGS ?=
bench-identify: build
	$(RELEASE)/bench/identify/identify-bench --jobs $(IDENTIFY_JOBS) $(IDENTIFY_ARGS)

clean:
	rm -rf build $(OUT) $(FOLDER)
