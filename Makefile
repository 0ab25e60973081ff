# Two commands matter: `make demo` and `make test` (see README.md).
JOBS ?= $(shell nproc)
# The build script and the benches read it too: `JOBS=2 make demo` caps them.
export JOBS
# One test more than there are cores: a test waiting on a tool it runs
# (LibreOffice, a judge script, the disk) leaves its core to another.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))

.PHONY: deps demo test test-release test-tsan bench fuzz release clean

deps:
	@bash scripts/phase.sh deps bash scripts/install-deps.sh

# The libraries, vkdoc and their data: what the demo runs.
release: deps
	@bash scripts/phase.sh "release build" bash scripts/build.sh release products

demo: release
	@bash scripts/demo.sh build/release

# The leak checker walks static TLS and the heap; its own record of dynamic
# TLS (from intercepting __tls_get_addr) can hold a stale range once many
# plug-ins with TLS are loaded, and its tracer then crashes.
test: deps
	@bash scripts/phase.sh "asan build" bash scripts/build.sh asan
	cd build/asan && \
	ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	bash ../../scripts/phase.sh "asan tests" ctest --output-on-failure -j $(TEST_JOBS) --timeout 900

# The same suite over the optimised tree: faults that only optimisation or
# an as-needed link shows (sibling calls, dropped weak references) fail here
# and pass under the sanitizers. Run before landing; CI, with two cores and
# 40 minutes, runs `make test` and `make demo` only.
test-release: deps
	@bash scripts/phase.sh "release build" bash scripts/build.sh release
	cd build/release && bash ../../scripts/phase.sh "release tests" ctest --output-on-failure -j $(TEST_JOBS) --timeout 900

# The threaded roads under ThreadSanitizer (not part of CI: it builds most of
# the tree a third time).
TSAN_TESTS = kernel_ThreadPoolTest|kernel_BandPoolTest|ocr_tests_pool_cores|engine_threaded_page_loop_cores|imgcor_ComponentBandsTest|filehost_row_sink_test
test-tsan: deps
	@bash scripts/build.sh tsan Platform_Kernel_vkkrn_internal_tests OCR_Ocr_vkocr_internal_tests engine_ccmain_tests Platform_ImageProcessing_vkimgcor_internal_tests
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	ctest --output-on-failure -j $(TEST_JOBS) --timeout 900 -R '$(TSAN_TESTS)'

bench: deps
	@VK_BENCH=ON bash scripts/build.sh release
	@bash scripts/bench.sh build/release

fuzz: deps
	@bash scripts/build.sh fuzz
	@bash scripts/fuzz.sh build/fuzz

clean:
	rm -rf build out
