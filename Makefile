# Thin wrapper over CMake.  `make run` and `make test` install what is missing first.
BUILD      ?= build
TESTBUILD  ?= build-test
BENCHBUILD ?= build-bench
FUZZBUILD  ?= build-fuzz
DEBBUILD   ?= build-deb
FUZZ_SECONDS ?= 60
PREFIX     ?= /usr/local
# As the GNU conventions say, but /etc for PREFIX /usr, as Debian wants.
SYSCONFDIR ?= $(if $(filter /usr,$(PREFIX)),/etc,$(PREFIX)/etc)
JOBS       ?= $(shell nproc)

.PHONY: all deps build run edit test bench fuzz examples install uninstall deb clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -DCMAKE_INSTALL_SYSCONFDIR="$(SYSCONFDIR)"
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/quiztake

edit: build
	cd examples && ../$(BUILD)/quizedit

# With CI set (as CI sets it), a compiler warning fails the build.
test: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_TESTS=ON \
	  -DQZ_WERROR=$(if $(CI),ON,OFF) \
	  -DQZ_SYSTEM_CONFIG_DIRS="$(abspath $(TESTBUILD))/etc/quizlantern"
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	@sh scripts/install-deps.sh bench
	cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=ON -DQZ_BENCH=ON
	cmake --build $(BENCHBUILD) -j $(JOBS)
	cd $(BENCHBUILD) && ./bench/qz_bench && ./bench/qz_figures && ./bench/qz_edit_figures && ./bench/qz_report_figures && ./bench/qz_conv_figures && ./bench/qz_results_figures && ./bench/qz_clock_figures && ./bench/qz_mouse_figures && ./bench/qz_save_figures && ./bench/qz_paper_figures

# The programs, man pages, README and sample files under $(DESTDIR)$(PREFIX),
# and the configuration file under $(DESTDIR)$(SYSCONFDIR)/quizlantern.
install: build
	DESTDIR="$(DESTDIR)" sh scripts/install.sh $(BUILD) "$(PREFIX)"

uninstall: build
	DESTDIR="$(DESTDIR)" sh scripts/uninstall.sh $(BUILD) "$(PREFIX)"

# The Debian package, built from a copy of the tree; the .deb lands in $(DEBBUILD).
deb: deps
	sh scripts/build-deb.sh $(DEBBUILD)

# Each fuzz target for FUZZ_SECONDS, seeded with examples/ and the committed
# corpus; new inputs gather in $(FUZZBUILD)/corpus, crashes in $(FUZZBUILD).
# A crash worth keeping goes into fuzz/corpus/<target>/, where the tests replay it.
fuzz:
	@sh scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$$(command -v clang++-14 || command -v clang++) -DQZ_FUZZ=ON -DQZ_TESTS=OFF
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_questions fuzz_config fuzz_keys fuzz_gift fuzz_aiken fuzz_moodlexml fuzz_qti
	for t in questions config keys gift aiken moodlexml qti; do \
	  mkdir -p $(FUZZBUILD)/corpus/$$t && \
	  $(FUZZBUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZBUILD)/ $(FUZZBUILD)/corpus/$$t fuzz/corpus/$$t examples || exit 1; \
	done

# Remakes the sample question files and configuration from their readable source.
examples: build
	$(BUILD)/makesamples examples/source examples

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(BENCHBUILD) $(FUZZBUILD) $(DEBBUILD)
