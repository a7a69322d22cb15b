# Ferrovox: `make run` sets everything up and starts the game; `make test`
# sets everything up and runs every test. Plain CMake works as well.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all deps test-deps configure build run install dist deb test asan fuzz clean

all: build

deps:
	@scripts/install-deps.sh run

test-deps:
	@scripts/install-deps.sh test

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/game && ./ferrovox

# Installs under PREFIX (DESTDIR is honoured: make install DESTDIR=/tmp/stage).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The release archive: build/ferrovox-<version>-linux-x86_64.tar.gz.
dist: build
	cmake --build $(BUILD) --target dist

# The Debian package: build/ferrovox_<version>_<arch>.deb (needs dpkg-dev).
deb: build
	@scripts/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

test: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROVOX_TESTS_REQUIRED=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 900 --repeat until-pass:2
	$(MAKE) asan

# The unit tests, drawing tests, runner tests and fuzz corpora again, built
# with AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFERROVOX_SANITIZE=ON -DFERROVOX_TESTS_REQUIRED=ON \
	    -DFERROVOX_PLAYER_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=allow_user_segv_handler=0:detect_leaks=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:fast_unwind_on_malloc=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest -j $(JOBS) --output-on-failure --timeout 900 --repeat until-pass:2

# Fuzzes each reader for FUZZ_SECONDS with libFuzzer (clang), starting from
# the seed corpora; new inputs go to build-fuzz/corpus/<target>.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS = constants arena players manual replay net controls meet meet_stream ladder lan
fuzz: test-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DFERROVOX_FUZZ=ON -DFERROVOX_PLAYER_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$t && cp -n tests/fuzz/corpus/$$t/* $(FUZZ_BUILD)/corpus/$$t/; \
	    ASAN_OPTIONS=allow_user_segv_handler=0 $(FUZZ_BUILD)/tests/fuzz_$$t \
	        -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_BUILD)/corpus/$$t \
	        || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
