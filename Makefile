# The README's two commands: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run replay-check bench sanitize clang clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) >$(BUILD)/build.log 2>&1 || (cat $(BUILD)/build.log; exit 1)
	@$(BUILD)/tarvic_example
	@journals="$$(ls $(BUILD)/examples/journals/*.jnl | sort)"; \
	  $(BUILD)/tarvic-replay $$(echo "$$journals" | head -1) $$(echo "$$journals" | tail -1)

# Every sample journal replayed and checked against its recorded results.
replay-check: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarvic-replay sample_journals >$(BUILD)/build.log 2>&1 || (cat $(BUILD)/build.log; exit 1)
	@$(BUILD)/tarvic-replay --check --quiet $(BUILD)/examples/journals/*.jnl && echo "sample journals: every code and result as recorded"

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@rm -f $(BUILD)/bench-goals.tsv
	@for b in $(BUILD)/bench_*; do echo "== $$b"; TARVIC_BENCH_GOALS=$(abspath $(BUILD))/bench-goals.tsv $$b || exit 1; done
	@echo; echo "== goals"; awk -F '\t' 'NF == 4 { printf "%-72s %10s %10s  %s\n", $$1, $$2, $$3, $$4 }' $(BUILD)/bench-goals.tsv

sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize CMAKE_FLAGS="-DTARVIC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# The same code built with clang (build only: the suites run with the default compiler and the sanitizers).
clang: deps
	@CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-clang -j $(JOBS)

clean:
	rm -rf build build-sanitize build-clang
