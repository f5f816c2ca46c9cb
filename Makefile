# Thin wrapper over CMake. `make run` tags the example tree (or, with
# ARGS='...', your own files in the current directory); `make test` builds
# and runs every test.

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
CMAKE_FLAGS ?=
ARGS     ?=

ifeq ($(WERROR),1)
CMAKE_FLAGS += -DZEMRAK_WERROR=ON
endif

.PHONY: all build run test test-sanitize install bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# Without ARGS: a copy of examples/dos in $(BUILD)/example, tagged with /s,
# then the tags file it wrote. With ARGS: the program on your arguments.
run: build
ifeq ($(strip $(ARGS)),)
	rm -rf $(BUILD)/example && cp -r examples/dos $(BUILD)/example
	cd $(BUILD)/example && LC_ALL=$${LC_ALL:-C.UTF-8} $(abspath $(BUILD))/zemrak /s '*.c'; \
	  status=$$?; echo "--- tags (exit status $$status) ---"; cat tags
else
	$(abspath $(BUILD))/zemrak $(ARGS)
endif

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=$(BUILD)-sanitize CMAKE_FLAGS="$(CMAKE_FLAGS) -DZEMRAK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize
