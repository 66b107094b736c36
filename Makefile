# A thin layer over CMake for the two set-up commands and the sanitizer run.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PROGRAMS_BUILD ?= build-programs
JOBS ?= $(shell nproc)

.PHONY: build programs demo test sanitize-test fuzz clean web web-test

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The three programs alone, with nothing but CMake, a C++ compiler and the
# header-only Eigen3 and CLI11 (no GoogleTest, no LAPACK), in
# $(PROGRAMS_BUILD)/bin.
programs:
	cmake -S . -B $(PROGRAMS_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF
	cmake --build $(PROGRAMS_BUILD) -j $(JOBS) --target covtune partune vcbend

# Runs the three programs on the bundled examples and checks their results.
demo: programs
	bash examples/run-demo.sh $(PROGRAMS_BUILD)/bin

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# built at -O1: the same tests run and pass as at -O2, and the build takes
# about a fifth less time while the tests take a little more.
SANITIZE_CXX_FLAGS ?= -O1 -g -DNDEBUG
sanitize-test:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(SANITIZE_CXX_FLAGS)"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(PROGRAMS_BUILD) $(WEB_BUILD)

# The web page in $(WEB_BUILD)/page, by Debian's emscripten (whose node
# glue finds node-acorn through NODE_PATH); its headers of Eigen3 and CLI11
# are the system's, named since emscripten searches its own root alone.
WEB_BUILD ?= build-web
web:
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DWEB=ON \
	  -DBUILD_TESTS=OFF -DVCBEND_OPENBLAS=OFF -DEigen3_DIR=/usr/share/eigen3/cmake -DCLI11_HEADERS=/usr/include/CLI
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) --target web

# The page in headless Chromium against the program of $(BUILD); skipped,
# with the reason, where emcc or chromium is missing.
web-test:
	@if ! command -v emcc >/dev/null || ! command -v chromium >/dev/null; then \
	  echo "web-test: skipped: needs emcc and chromium (apt-get install emscripten chromium node-acorn)"; \
	else $(MAKE) web build && python3 web/test/browser_test.py $(WEB_BUILD)/page $(BUILD)/bin/vcbend; fi

# Every fuzz target for FUZZ_SECONDS each, FUZZ_WORKERS at a time (clang,
# libFuzzer, sanitizers). The targets are listed in fuzz/CMakeLists.txt.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 4
fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DFUZZ=ON -DBUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	bash fuzz/run-fuzzers.sh build-fuzz/bin $(FUZZ_SECONDS) $(FUZZ_WORKERS)
