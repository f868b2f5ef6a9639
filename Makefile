# Quirovana: `make run` and `make test` do all of the set-up on a fresh Debian 12 machine.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build-asan
GEN := -G Ninja

.PHONY: all deps ui build run test layers test-build unit-test command-replies ui-test e2e-test bench soak package clean

all: build

deps:
	@bash scripts/install-deps.sh

# The page: npm ci only when node_modules is missing or the lock file changed, then its build,
# which the program embeds.
ui/node_modules/.installed: ui/package-lock.json
	cd ui && npm ci --no-audit --no-fund
	touch $@

ui: deps ui/node_modules/.installed
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Release -DQUIROVANA_BUILD_TESTS=OFF -DQUIROVANA_BUILD_E2E=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then ./$(BUILD)/quirovana; \
	else xvfb-run -a -s "-screen 0 1920x1080x24" ./$(BUILD)/quirovana; fi

# The unit tests' build (ASan/UBSan).
test-build: deps
	cmake -S . -B $(TEST_BUILD) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DQUIROVANA_SANITIZE=ON -DQUIROVANA_BUILD_TESTS=ON -DQUIROVANA_BUILD_APP=OFF
	cmake --build $(TEST_BUILD) -j $(JOBS)

unit-test: test-build
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The host's side of the page's contract: the CommandReplies unit test calls every command and
# writes their arguments and replies, which the page's contract test then requires and checks.
COMMAND_REPLIES := $(CURDIR)/$(TEST_BUILD)/command-replies.json

command-replies: test-build
	rm -f $(COMMAND_REPLIES)
	cd $(TEST_BUILD) && ctest --output-on-failure -R '^CommandReplies\.'

ui-test: ui command-replies
	cd ui && npm run lint && QUIROVANA_COMMAND_REPLIES=$(COMMAND_REPLIES) npx vitest run

# The real program in a real window under Xvfb, driven through WebDriver (non-sanitized build).
e2e-test: build
	cd $(BUILD) && ctest --output-on-failure

# Includes follow the layer order, one folder of src/ each (main -> shell -> shell_core -> host ->
# config -> commands -> app -> db, imaging, archive, assets -> runtime -> common); checked before
# anything is built.
layers:
	python3 scripts/check-layers.py .

test: layers unit-test ui-test e2e-test

bench: build
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DQUIROVANA_BUILD_TESTS=OFF -DQUIROVANA_BUILD_BENCH=ON -DQUIROVANA_BUILD_APP=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; $$b --benchmark_min_time=0.5 || exit 1; done
	@echo "== shell: start-up, memory, round trip (real program under Xvfb), beside a bare window"
	./$(BUILD)/shell_bench
	@echo "== shell: photo upload through the real window"
	./$(BUILD)/photo_upload_bench
	@echo "== views: client profile, clients view (real program under Xvfb)"
	./$(BUILD)/views_bench
	@echo "== a long-time client's profile: 60 stored photos, from a real click to the gallery on screen"
	./$(BUILD)/profile_bench
	@echo "== agenda: 20 professionals, 5,000 appointments in the real window"
	./$(BUILD)/agenda_bench
	@echo "== frames: forms, view changes, search and idle cores, as the screen shows them (1366 x 768)"
	./$(BUILD)/frames_bench
	@echo "== shop day: a short soak in the real window (make soak runs the whole one)"
	./$(BUILD)/soak_bench --minutes=4 --warmup=1

# A whole shop day without a restart: processes' memory, files and threads each minute, slopes per
# hour after the warm-up. SOAK_MINUTES sets its length; SOAK_ARGS adds options (--only=ACTION, ...).
SOAK_MINUTES ?= 30
soak: build
	./$(BUILD)/soak_bench --minutes=$(SOAK_MINUTES) $(SOAK_ARGS)

# The Debian package of the shipped program: build/quirovana_<version>_<arch>.deb, installed with
# `apt-get install ./build/quirovana_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-bench
