# The front door. Everything installs what it needs first (scripts/install-deps
# is idempotent), then drives the CMake presets.
.PHONY: all deps deps-native linux win64 win32 asan tsan check demo clean bench release fuzz install uninstall

all: linux

deps:
	@scripts/install-deps

deps-native:
	@scripts/install-deps --native

linux win64 win32 asan tsan: deps
	cmake --preset $@ >/dev/null
	cmake --build --preset $@

# Builds all three targets and runs every check (scripts/run-checks, which
# builds the presets one after another and runs each one's tests beside the
# builds that follow, two test runs at a time, one of them under Wine at most):
#   linux   the whole suite (in sixteen processes, two at a time), the layer
#           checks, exports, install
#   win64   the whole suite under wine64, exports and imports
#   asan    the whole suite under ASan + UBSan (clang), and every fuzz seed
#           replayed once through each fuzz target
#   tsan    the concurrency tests (QUILLET_CONCURRENCY_TESTS in
#           CMakeLists.txt) under ThreadSanitizer (clang)
#   win32   the DLL's exports, imports and stdcall returns; the suite (and
#           quillet, which only the suite runs) only where the kernel starts
#           i386 programs (decided when configuring)
# Fuzzing proper is `make fuzz`. The Windows runs get a virtual display of
# their own for the dialog tests. Each stage (the dependencies first) prints
# how long it took, and the last line sums them up.
CHECK_PRESETS ?= linux win64 asan tsan win32
check:
	@scripts/run-checks $(CHECK_PRESETS)

# Longer fuzzing campaigns: FUZZ_SECONDS per target (default 10 minutes).
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	scripts/run-fuzz $(FUZZ_SECONDS)

# The quick start needs only the Linux tool chain.
demo: deps-native
	cmake --preset linux >/dev/null
	cmake --build --preset linux --target quillet
	build/linux/quillet show -r examples/

# Speed and memory against the physical limit, as ratios measured in one run
# (docs/performance.md). Generated documents are written once to build/bench-data.
bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	build/bench/quillet_bench

# The archives users download, dist/Quillet-VERSION-windows.zip and
# dist/Quillet-VERSION-linux.tar.gz, built in release mode without tests,
# then unpacked again and checked (the 64-bit DLL under Wine, the Debian
# package with lintian too).
release: deps
	@set -e; for p in release-linux release-win64 release-win32; do \
	  echo "==== $$p"; \
	  cmake --preset $$p >/dev/null; \
	  cmake --build --preset $$p; \
	done
	scripts/make-release
	scripts/check-release

# quillet, the plug-in and its language file from the linux build, into
# PREFIX/bin and PREFIX/lib/quillet (below DESTDIR when staging), with the
# manual page and the bash and zsh completions under PREFIX/share. Only the
# three targets are built, not the tests; `make && sudo make install` builds
# as the user and installs as root.
PREFIX ?= /usr/local
install: deps-native
	@[ -f build/linux/build.ninja ] || cmake --preset linux >/dev/null
	cmake --build --preset linux --target quillet Quillet quillet_lng
	DESTDIR="$(DESTDIR)" cmake --install build/linux --prefix "$(PREFIX)"

# Removes what install put there, then lib/quillet and the completion
# folders install may have made, each only once it is empty; the build is
# not needed. share/man/man1 stays even when empty: a system keeps it (Debian
# has an empty /usr/local/share/man) whether or not install made it.
SHARE = $(DESTDIR)$(PREFIX)/share
uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/quillet" "$(DESTDIR)$(PREFIX)/lib/quillet/Quillet.wdx" \
	  "$(DESTDIR)$(PREFIX)/lib/quillet/Quillet.lng" "$(SHARE)/man/man1/quillet.1" \
	  "$(SHARE)/bash-completion/completions/quillet" "$(SHARE)/zsh/vendor-completions/_quillet"
	@for d in "$(DESTDIR)$(PREFIX)/lib/quillet" "$(SHARE)/bash-completion/completions" \
	  "$(SHARE)/bash-completion" "$(SHARE)/zsh/vendor-completions" "$(SHARE)/zsh"; do \
	  if [ -d "$$d" ]; then rmdir --ignore-fail-on-non-empty "$$d"; fi; \
	done

clean:
	rm -rf build/linux build/win64 build/win32 build/asan build/tsan build/fuzz build/release-* build/bench dist
