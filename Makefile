# Set-up, build, run and test in one command each.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
FUZZ_BUILD ?= build-fuzz
ARGS       ?=
# The builds' own makes need not say which folder they enter.
MAKEFLAGS  += --no-print-directory
# Seconds each fuzz target runs for `make fuzz`.
FUZZ_SECONDS ?= 300

# Where `make run` keeps its store: emptied before each run, kept after it.
RUN_DATA   ?= $(BUILD)/run-data

.PHONY: run test test-sanitize bench build configure deps clean fuzz

deps:
	@scripts/install-deps

# Developer builds stop on warnings (HV_WERROR); a plain cmake build does not.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHV_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds the runner alone and plays the default first launch from an empty
# store in RUN_DATA; pass more options with ARGS="...".  ARGS with --data-dir
# or --fresh chooses the store instead.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target hollow-visitor
ifneq ($(findstring --data-dir,$(ARGS))$(findstring --fresh,$(ARGS)),)
	$(BUILD)/hollow-visitor $(ARGS)
else
	rm -rf $(RUN_DATA)
	$(BUILD)/hollow-visitor --data-dir $(RUN_DATA) $(ARGS)
endif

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
