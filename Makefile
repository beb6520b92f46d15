# make run   install missing packages, build (Release) the program and run the example pool
# make test  install missing packages, build everything and run every test through ctest
# make sanitize  the same tests once more in a Debug build with AddressSanitizer
#             (leak detection on) and UndefinedBehaviorSanitizer, in build-asan
# make format    clang-format -i (style in .clang-format) over the project's own
#             .h and .cpp files, tracked or new; ignored build trees are skipped
# make format-check  the same files checked, none changed: fails, naming every
#             unformatted line, when make format would change any
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/example_pool.json
# No "Entering directory" lines from the makes that cmake starts.
MAKEFLAGS += --no-print-directory

SANITIZE_DIR ?= build-asan
# Every sanitizer report fails the test that raised it; .ci/*.supp hold the
# only reports let through, each from a library's own code.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/.ci/ubsan.supp

.PHONY: all deps configure build run test sanitize format format-check clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: configure
	@cmake --build $(BUILD_DIR) --target kidney_exchange -j $(JOBS)
	$(BUILD_DIR)/kidney_exchange -i $(EXAMPLE)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKIDNEY_SANITIZE=ON > /dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

CLANG_FORMAT ?= clang-format
# The project's own sources: tracked or new, never what .gitignore skips.
FORMAT_FILES = git ls-files -z --cached --others --exclude-standard -- '*.h' '*.cpp'
format: deps
	@$(FORMAT_FILES) | xargs -0 -r $(CLANG_FORMAT) -i --style=file

format-check: deps
	@$(FORMAT_FILES) | xargs -0 -r $(CLANG_FORMAT) --dry-run --Werror --style=file || \
		{ echo "format-check: the lines above are not formatted; run make format" >&2; exit 1; }

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
