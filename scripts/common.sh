# KIVO_JOBS sets how many compile and test jobs run at once (default: one per processor).
# Shared by scripts/run, scripts/test and scripts/bench: installs the packages the build needs and
# configures and builds the tree. Sourced, not run.

KIVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

kivo_install_packages() {
  local want missing=()
  want=$(grep -v -E '^\s*(#|$)' "$KIVO_ROOT/scripts/packages.txt")
  for p in $want; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds into $KIVO_BUILD (build/, build-sanitize/ with KIVO_SANITIZE=1, or
# build-tsan/ with KIVO_SANITIZE=thread); KIVO_BUILD_TARGET builds one target instead of all.
kivo_build() {
  local sanitize=OFF tsan=OFF
  KIVO_BUILD="${KIVO_BUILD_DIR:-$KIVO_ROOT/build}"
  if [ "${KIVO_SANITIZE:-0}" = "1" ]; then
    sanitize=ON
    KIVO_BUILD="${KIVO_BUILD_DIR:-$KIVO_ROOT/build-sanitize}"
  elif [ "${KIVO_SANITIZE:-0}" = "thread" ]; then
    tsan=ON
    KIVO_BUILD="${KIVO_BUILD_DIR:-$KIVO_ROOT/build-tsan}"
  fi
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kivo-ccache}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
  # Compiler paths differ between clones, so let ccache hit across them.
  export CCACHE_BASEDIR="$KIVO_ROOT"
  export CCACHE_NOHASHDIR=1
  cmake -S "$KIVO_ROOT" -B "$KIVO_BUILD" -G Ninja -DKIVO_SANITIZE=$sanitize -DKIVO_TSAN=$tsan ${KIVO_CMAKE_ARGS:-}
  cmake --build "$KIVO_BUILD" --parallel "${KIVO_JOBS:-$(nproc)}" \
    ${KIVO_BUILD_TARGET:+--target "$KIVO_BUILD_TARGET"}
}
