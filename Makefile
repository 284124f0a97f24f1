# Set-up, build, run and test in one command each.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
ARGS       ?=
# Seconds each fuzz target runs for `make fuzz`.
FUZZ_SECONDS ?= 300

.PHONY: run test test-sanitize bench build deps clean fuzz

deps:
	@scripts/install-deps

# Developer builds stop on warnings (HV_WERROR); a plain cmake build does not.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# Plays the default first night (pass more options with ARGS="...").
run: build
	$(BUILD)/hollow-visitor --fresh $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHV_SANITIZE=ON -DHV_BENCH=OFF -DHV_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# Each libFuzzer target in fuzz/ for FUZZ_SECONDS, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer; see fuzz/run.
fuzz: deps
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
