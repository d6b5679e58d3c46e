# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR     ?= OFF
JOBS       ?= $(shell nproc)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES   := $(shell grep -v '^\#' deps/debian-packages.txt)
# Paths inside the checkout are hashed relative to it, so another clone of the same tree hits the cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
export CCACHE_MAXSIZE ?= 8G

.PHONY: deps configure build run test asan bench format format-check lint lint-changed lint-sources clean

# Installs only what is missing, so a ready machine pays nothing.
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQL_WERROR=$(WERROR) $(EXTRA_CMAKE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/quellorn $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer (without the benchmarks,
# which the suite does not run). fontconfig's cache, which the art generator leaves, is not a leak
# of ours.
asan:
	LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp $(MAKE) test BUILD=build-asan BUILD_TYPE=Debug WERROR=$(WERROR) EXTRA_CMAKE="-DQL_SANITIZE=ON -DQL_BENCH=OFF"

# Each figure as the median of ten repetitions, with their spread (stddev, cv).
bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; \
	  $$b --benchmark_min_time=0.2 --benchmark_repetitions=10 --benchmark_report_aggregates_only=true; done

# One style for the tracked C++ sources (.clang-format at the root).
format: deps
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

# What CI checks: fails, naming the lines, when a tracked source is not formatted.
format-check: deps
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# The engine's layers and clang-tidy (.clang-tidy at the root) over the whole tree; lint-changed
# only over the sources changed since the merge base with main; lint-sources over every source
# outside tests/ (what CI runs).
lint: configure
	tools/lint.sh $(BUILD) $(JOBS)

lint-changed: configure
	tools/lint.sh $(BUILD) $(JOBS) --changed

lint-sources: configure
	tools/lint.sh $(BUILD) $(JOBS) --sources

clean:
	rm -rf build build-asan
