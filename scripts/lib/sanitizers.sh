# Sourced by scripts/sanitize and scripts/fuzz: one clang build of the whole
# suite and the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the run-time options that turn any report, leaks included, into a failure.
# The Windows checks (MinGW-w64, the installer under Wine) run no code of ours to
# sanitize: the ordinary build runs them, once.
sanitize_top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sanitize_build="${SANITIZE_BUILD_DIR:-$sanitize_top/build/sanitize}"

sanitize_configure() {
  cmake -S "$sanitize_top" -B "$sanitize_build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DKX4816N_FUZZ=ON -DKX4816N_WINDOWS_CHECKS=OFF -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
}

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$sanitize_top/scripts/lib/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
