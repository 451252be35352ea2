#!/usr/bin/env bash
# Builds the Debian package of titlelist, zkt and titlelist-lp with the
# release flags in a build folder of its own (preset package, in
# build/package/) and checks it with lintian, which must find no error and
# no warning.
#   scripts/package.sh   leaves build/package/titlelist_VERSION_ARCH.deb
# cpack stages the package by installing into its own folder, and that
# install writes the install manifest of the build folder it runs in: in a
# folder of its own it cannot overwrite build/release/install_manifest.txt,
# which removes what "cmake --install build/release" installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
rm -f build/package/titlelist_*.deb
(cd build/package && cpack -G DEB)
lintian --fail-on error,warning build/package/titlelist_*.deb
echo "package.sh: lintian accepts $(ls build/package/titlelist_*.deb)"
