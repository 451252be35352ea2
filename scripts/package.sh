#!/usr/bin/env bash
# Builds the Debian package of titlelist, zkt and titlelist-lp from the
# release build (preset release, in build/release/) and checks it with
# lintian, which must find no error and no warning.
#   scripts/package.sh   leaves build/release/titlelist_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
rm -f build/release/titlelist_*.deb
(cd build/release && cpack -G DEB)
lintian --fail-on error,warning build/release/titlelist_*.deb
echo "package.sh: lintian accepts $(ls build/release/titlelist_*.deb)"
