#!/usr/bin/env bash
# Installs the Debian packages the project needs.
#   scripts/deps.sh         everything: building, every test, fuzzing, the
#                           Debian package and the Windows build with its
#                           tests under wine (scripts/test.sh)
#   scripts/deps.sh --run   only what building and running titlelist and zkt
#                           need (scripts/run-example.sh)
# As root it installs those missing (one apt-get update first); otherwise it
# prints the apt-get command and fails.
set -euo pipefail

# Building and running the two programs: zkt renders PDFs with cairo and
# FreeType, in the DejaVu font.
RUN_PACKAGES=(
  cmake
  ninja-build
  g++
  pkg-config
  libcairo2-dev
  libfreetype-dev
  fonts-dejavu-core
)

# The rest of the work on the project.
ALL_PACKAGES=(
  git
  # the tests and the benchmarks
  libgtest-dev
  libbenchmark-dev
  # localedef, for the test of a terminal that is not UTF-8
  locales
  # the spooler test: a private scheduler, and lp, lpadmin and lpstat
  cups-daemon
  cups-client
  # pdftotext reads back the text of a PDF (the spooler test, zkt's tests)
  poppler-utils
  # zkt's tests: Ghostscript turns the PDF into level-2 PostScript, as a
  # print queue's filter does, and back
  ghostscript
  # fuzzing and the format check
  clang
  libclang-rt-dev
  clang-format
  # the Debian package and its check
  dpkg-dev
  file
  lintian
  # the Windows build, cross-compiled, and its tests under wine (64-bit
  # wine alone: every program is 64-bit)
  g++-mingw-w64-x86-64-posix
  wine
  wine64
)

PACKAGES=("${RUN_PACKAGES[@]}")
case ${1:-} in
  '') PACKAGES+=("${ALL_PACKAGES[@]}") ;;
  --run) ;;
  *)
    echo "deps.sh: unknown argument: $1 (only --run)" >&2
    exit 2
    ;;
esac

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "deps.sh: missing packages: ${missing[*]}" >&2
  echo "deps.sh: run as root, or: sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
