# Two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The test programs wait on the simulated instrument's clock and the event loop more than they compute
# (two per core left a quarter of the processor idle on 2 cores, three still a sixth): four run beside each
# other per core.
TEST_JOBS ?= $(shell echo $$(( 4 * $(JOBS) )))

.PHONY: run test build bench deps configure clean format check-format check-layers

deps:
	@bash scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset release; fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks

run: build
	./$(BUILD_DIR)/bin/OndrixLuvenor

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)

clean:
	rm -rf $(BUILD_DIR)

format: deps
	@bash scripts/check-format --fix

check-format: deps
	@bash scripts/check-format

check-layers: deps
	@python3 scripts/check-layers
