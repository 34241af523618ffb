# Front door of the build. `make run` and `make test` are the two commands the README promises.
.PHONY: all deps build run test format format-check bench install deb clean

PACKAGES := qt6-base-dev libqt6sql6-sqlite libsqlite3-dev sqlite3 cmake g++ make clang-format \
            xvfb xauth poppler-utils fonts-liberation2 fonts-dejavu-core \
            fonts-wqy-microhei desktop-file-utils appstream openbox postgresql libpq-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build
TEST_DIR ?= build-test
BENCH_DIR ?= build-bench
DEB_DIR ?= build-deb
PREFIX ?= /usr/local
PROGRAMS = kenby $(if $(wildcard cli/main.cpp),kenby-cli)
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find src app cli tests bench -name '*.cpp' -o -name '*.h')

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKENBY_TESTS=OFF >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Kenby needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set (try: xvfb-run -a make run)."; \
	  exit 1; \
	fi
	./$(BUILD_DIR)/bin/kenby

format:
	clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES) || \
	  { echo "Formatting differs from .clang-format: run 'make format'."; exit 1; }

test: deps format-check
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DKENBY_SANITIZE=ON -DKENBY_WERROR=ON -DKENBY_SHARED_LIBS=ON >/dev/null
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS) --target kenby-bench
	./$(BENCH_DIR)/bin/kenby-bench

# `make install PREFIX=~/.local`; DESTDIR=... stages the tree for a package.
install: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kenby_man
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the programs, in $(DEB_DIR)/.
deb: deps
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=Release -DKENBY_TESTS=OFF >/dev/null
	cmake --build $(DEB_DIR) -j $(JOBS) --target $(PROGRAMS) kenby_man
	cd $(DEB_DIR) && cpack -G DEB
	@ls $(DEB_DIR)/*.deb

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) $(BENCH_DIR) $(DEB_DIR)
