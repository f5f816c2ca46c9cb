# Thin wrapper over CMake. `make run` tags the example tree (or, with
# ARGS='...', your own files in the current directory); `make test` builds
# and runs every test.

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
CMAKE_FLAGS ?=
ARGS     ?=
# The directory `make run ARGS=...` runs the program in (default: here).
IN       ?= .

BUILD_TYPE ?= RelWithDebInfo

# The configuration a build directory is made with. Each build directory
# keeps the one it was last configured with in config.stamp, rewritten only
# when it changes, so that a change of WERROR, BUILD_TYPE or CMAKE_FLAGS
# configures that directory again.
WERROR_FLAG = -DZEMRAK_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)
CONFIG = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(WERROR_FLAG) $(CMAKE_FLAGS)

.PHONY: all build run test test-sanitize test-tsan test-limits test-tsan-unit install uninstall deb bench bench-threads clean windows FORCE

all: build

%/config.stamp: FORCE
	@mkdir -p $(@D)
	@echo '$(STAMP_CONFIG)' | cmp -s - $@ || echo '$(STAMP_CONFIG)' > $@

$(BUILD)/config.stamp: STAMP_CONFIG = $(CONFIG)
$(BUILD)/CMakeCache.txt: $(BUILD)/config.stamp
	cmake -S . -B $(BUILD) $(CONFIG)
	@touch $@

# BUILD_TARGET: one target of the build alone (zemrak_tests, say).
BUILD_TARGET ?=

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) $(if $(BUILD_TARGET),--target $(BUILD_TARGET))

# Without ARGS: a copy of examples/dos in $(BUILD)/example, tagged with /s,
# then the tags file it wrote. With ARGS: the program on your arguments.
run: build
ifeq ($(strip $(ARGS)),)
	rm -rf $(BUILD)/example && cp -r examples/dos $(BUILD)/example
	cd $(BUILD)/example && LC_ALL=$${LC_ALL:-C.UTF-8} $(abspath $(BUILD))/zemrak /s '*.c'; \
	  status=$$?; echo "--- tags (exit status $$status) ---"; cat tags
else
	cd '$(IN)' && $(abspath $(BUILD))/zemrak $(ARGS)
endif

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=$(BUILD)-sanitize BUILD_TYPE=Debug CMAKE_FLAGS="$(CMAKE_FLAGS) -DZEMRAK_SANITIZE=ON"

# The tests under ThreadSanitizer (every parallel run in them included),
# then the program over a subtree of the kernel (TSAN_TREE; `make bench`
# unpacks the kernel into bench/cache/linux) with 8 threads, its tags
# compared with those of a serial run. The tags go to build-tsan/, by a
# profile beside the program for those two runs only (the tests must not
# find it).
TSAN_TREE ?= bench/cache/linux/lib
TSAN_BUILD = $(BUILD)-tsan

test-tsan:
	rm -f $(TSAN_BUILD)/zemrak.ini
	$(MAKE) test BUILD=$(TSAN_BUILD) BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="$(CMAKE_FLAGS) -DZEMRAK_TSAN=ON"
	@test -d "$(TSAN_TREE)" || { echo "test-tsan: no kernel tree at $(TSAN_TREE) (run make bench once, or set TSAN_TREE)"; exit 1; }
	@test ! -e "$(TSAN_TREE)/zemrak.ini" || { echo "test-tsan: $(TSAN_TREE)/zemrak.ini would change the settings"; exit 1; }
	printf '[ZEMRAK]\nCommentBCPL=on\nOutputFileName=%s\n' "$(abspath $(TSAN_BUILD))/tsan.tags" > $(TSAN_BUILD)/zemrak.ini
	cd "$(TSAN_TREE)" && TSAN_OPTIONS="halt_on_error=1 exitcode=66" ZEMRAK_THREADS=8 \
	  $(abspath $(TSAN_BUILD))/zemrak /s '*.c' '*.h' > $(abspath $(TSAN_BUILD))/tsan.console < /dev/null
	mv $(TSAN_BUILD)/tsan.tags $(TSAN_BUILD)/tsan-parallel.tags
	cd "$(TSAN_TREE)" && ZEMRAK_THREADS=1 \
	  $(abspath $(TSAN_BUILD))/zemrak /s '*.c' '*.h' > $(abspath $(TSAN_BUILD))/tsan-serial.console < /dev/null
	rm -f $(TSAN_BUILD)/zemrak.ini
	cmp $(TSAN_BUILD)/tsan.tags $(TSAN_BUILD)/tsan-parallel.tags
	cmp $(TSAN_BUILD)/tsan-serial.console $(TSAN_BUILD)/tsan.console
	@echo "test-tsan: no race reported; the parallel run over $(TSAN_TREE) gave the serial bytes"

# The default number of threads against one thread under limits on address
# space over the kernel tree (LIMITS_TREE): at limits from just above the
# least at which one thread finishes, it must end as one thread does.
LIMITS_TREE ?= bench/cache/linux

test-limits: build
	bash tests/limits_tree.sh $(BUILD)/zemrak $(LIMITS_TREE)

# The unit half of the above, which needs no kernel tree: the unit tests
# binary under ThreadSanitizer, every parallel run in it included (CI).
test-tsan-unit:
	$(MAKE) build BUILD=$(TSAN_BUILD) BUILD_TYPE=RelWithDebInfo CMAKE_FLAGS="$(CMAKE_FLAGS) -DZEMRAK_TSAN=ON" \
	  BUILD_TARGET=zemrak_tests
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" $(TSAN_BUILD)/zemrak_tests --gtest_brief=1

# The Windows program and its tests, cross-built with MinGW-w64 into
# build-win; .ci/windows runs the tests there under Wine.
WIN_BUILD ?= build-win

WIN_CONFIG = -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  $(WERROR_FLAG) $(CMAKE_FLAGS)

$(WIN_BUILD)/config.stamp: STAMP_CONFIG = $(WIN_CONFIG)
$(WIN_BUILD)/CMakeCache.txt: $(WIN_BUILD)/config.stamp
	cmake -S . -B $(WIN_BUILD) $(WIN_CONFIG)
	@touch $@

windows: $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j$(JOBS)

# Speed beside cat and the peer taggers (not part of test): a Release build
# in build-bench, the trees under bench/cache/. See bench/README.md.
# BENCH_TREES='gen-small lib mid' (the default quick set), BENCH_REPEAT=3;
# BENCH_THREADS='1 2 4 8 default' for a table of thread counts instead
# (always:N: N threads with ZEMRAK_SCAN_AHEAD=always, as asked),
# BENCH_BASELINE=path/to/zemrak to measure another build beside it.
# `make bench-threads`: that table over every tree shape.
BENCH_TREES    ?=
BENCH_REPEAT   ?= 3
BENCH_THREADS  ?=
BENCH_BASELINE ?=

bench:
	BENCH_TREES='$(BENCH_TREES)' BENCH_REPEAT='$(BENCH_REPEAT)' BENCH_THREADS='$(BENCH_THREADS)' \
	  BENCH_BASELINE='$(BENCH_BASELINE)' bash bench/run.sh

bench-threads:
	$(MAKE) bench BENCH_TREES='$(or $(BENCH_TREES),shapes)' BENCH_REPEAT='$(if $(filter command line,$(origin BENCH_REPEAT)),$(BENCH_REPEAT),5)' \
	  BENCH_THREADS='$(or $(BENCH_THREADS),1 2 4 8 default)'

# The program, both manual pages and the examples under $(PREFIX), below
# $(DESTDIR) when that is set. $(BUILD)/install_files.txt keeps the files
# installed and $(BUILD)/install_dirs.txt the directories the installation
# made; uninstall removes exactly those (a directory only when it is empty).
install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

uninstall:
	@test -f $(BUILD)/install_files.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	while IFS= read -r f; do [ -z "$$f" ] || rm -f -- "$$f"; done < $(BUILD)/install_files.txt
	# In reverse byte order a directory comes after everything inside it.
	if [ -f $(BUILD)/install_dirs.txt ]; then \
	  LC_ALL=C sort -r $(BUILD)/install_dirs.txt \
	    | while IFS= read -r d; do [ -z "$$d" ] || rmdir -- "$$d" 2>/dev/null || true; done; \
	fi
	rm -f $(BUILD)/install_files.txt $(BUILD)/install_dirs.txt $(BUILD)/install_manifest.txt

# The Debian package, built by CPack from a Release build in $(DEB_BUILD);
# the .deb is left in $(DEB_BUILD).
DEB_BUILD ?= build-deb

deb:
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DZEMRAK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j$(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

# Removes the build directories: every build*/ here, and the ones BUILD,
# WIN_BUILD and DEB_BUILD name. The record of what `make install` put where
# (install_files.txt, install_dirs.txt) stays, so `make uninstall` still
# works afterwards; a directory that holds one is kept for it.
CLEAN_DIRS = $(sort $(patsubst %/,%,$(wildcard build*/)) $(BUILD) $(BUILD)-sanitize $(BUILD)-tsan \
  $(WIN_BUILD) $(DEB_BUILD))

clean:
	@for d in $(CLEAN_DIRS); do \
	  case "$$d" in ''|.|..|/|./|../) continue;; esac; \
	  [ -d "$$d" ] || continue; \
	  find "$$d" -mindepth 1 -maxdepth 1 ! -name install_files.txt ! -name install_dirs.txt -exec rm -rf -- {} +; \
	  if rmdir -- "$$d" 2>/dev/null; then echo "removed $$d"; \
	  else echo "emptied $$d (kept its record of make install for make uninstall)"; fi; \
	done

# Fuzzing with libFuzzer (clang++, build-fuzz): every fuzz target for
# FUZZ_SECONDS each, after the saved regression inputs; prints executions
# per second, coverage and findings per target. See fuzz/run.
FUZZ_SECONDS ?= 60

# The unit and end-to-end tests under valgrind memcheck; the end-to-end
# tests' runs of the program are traced too. Memory the program keeps for
# the whole run (list blocks referred to from inside) is "possibly lost"
# and not an error; anything definitely lost is.
VALGRIND ?= valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --vgdb=no --quiet

.PHONY: fuzz valgrind

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run

valgrind: build
	$(VALGRIND) $(BUILD)/zemrak_tests
	LC_ALL=C $(VALGRIND) --trace-children=yes $(BUILD)/zemrak_e2e
