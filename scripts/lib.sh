# Shared by scripts/run and scripts/test.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${SORN_BUILD_DIR:-$ROOT/build}"
JOBS="${SORN_JOBS:-$(nproc)}"

stage_start() { STAGE_NAME="$1"; STAGE_T0=$(date +%s); echo "== $1"; }
stage_end() { echo "== $STAGE_NAME took $(( $(date +%s) - STAGE_T0 ))s"; }

configure_and_build() {
  stage_start "install dependencies"; "$ROOT/scripts/deps"; stage_end
  stage_start "configure"
  # shellcheck disable=SC2086 # SORN_CMAKE_ARGS is a list of options
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${SORN_BUILD_TYPE:-Release}" ${SORN_CMAKE_ARGS:-} \
    >"$BUILD_DIR.configure.log" 2>&1 \
    || { cat "$BUILD_DIR.configure.log"; return 1; }
  stage_end
  stage_start "build"; cmake --build "$BUILD_DIR" -j "$JOBS"; stage_end
}
