# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
ASAN := build/asan
SAMPLE := samples/form-a4-300dpi.png
OUT := samples/out

.PHONY: run test deps build build-asan bench bench-quality clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_BUILD_TESTS=OFF >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_SANITIZE=ON -DQUILLET_BUILD_BENCH=OFF >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

run: build
	@mkdir -p $(OUT)
	$(RELEASE)/make-sample $(SAMPLE)
	$(RELEASE)/quillet detect $(SAMPLE) --overlay $(OUT)/form-overlay.png
	$(RELEASE)/quillet erase $(SAMPLE) $(OUT)/form-clean.tif
	$(RELEASE)/quillet template $(SAMPLE) --id 1 --out $(OUT)/forms.tpl
	$(RELEASE)/quillet match $(SAMPLE) --templates $(OUT)/forms.tpl
	@echo "cleaned page: $(OUT)/form-clean.tif, overlay: $(OUT)/form-overlay.png"

test: build-asan
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(RELEASE)/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done
	@$(MAKE) --no-print-directory bench-quality

# The quality bench on the drawn corpus: default and `ocr` preset side by side.
# QUALITY_ARGS passes more options, e.g. QUALITY_ARGS="--variant default --variant k:MyKey=1".
QUALITY_JOBS ?= 4
QUALITY_ARGS ?=
bench-quality: build
	$(RELEASE)/bench/quality/quality-bench --jobs $(QUALITY_JOBS) $(QUALITY_ARGS)

clean:
	rm -rf build $(OUT)
