#!/usr/bin/env bash
# Builds the Debian package of titlelist, zkt and titlelist-lp with the
# release flags in a build folder of its own (preset package, in
# build/package/) and checks it with lintian, which must find no error and
# no warning; then the Windows package from the Windows build (preset
# windows), checked for its contents and for programs that need no DLL
# beyond the system's.
#   scripts/package.sh   leaves build/package/titlelist_VERSION_ARCH.deb and
#                        build/windows/titlelist-windows-x86_64.zip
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

# The removal that zkt/README.md gives for "cmake --install", its own lines,
# tried on the package build installed under a prefix laid out as a fresh
# /usr/local: afterwards the prefix must be as it was.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/usr/local/bin" "$prefix/usr/local/share/man"
before=$(cd "$prefix" && find . | LC_ALL=C sort)
cmake --install build/package --prefix "$prefix/usr/local" >/dev/null
removal=$(sed -n '/^cmake --install build\/release/,/^```/p' zkt/README.md | grep '# as root' |
  grep -v '^cmake --install' |
  sed -e 's/ *#.*//' -e 's|build/release|build/package|g' -e "s|/usr/local|$prefix/usr/local|g")
[ "$(wc -l <<<"$removal")" -eq 3 ] || {
  echo "package.sh: zkt/README.md no longer has the three removal commands" >&2
  exit 1
}
eval "$removal"
after=$(cd "$prefix" && find . | LC_ALL=C sort)
if [ "$before" != "$after" ]; then
  echo "package.sh: the removal in zkt/README.md leaves behind:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
echo "package.sh: the removal in zkt/README.md takes away all that cmake --install put there"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
zip=build/windows/titlelist-windows-x86_64.zip
rm -f "$zip"
(cd build/windows && cpack -G ZIP)
expected="titlelist-windows-x86_64/LICENSE.txt
titlelist-windows-x86_64/README-Windows.txt
titlelist-windows-x86_64/examples/
titlelist-windows-x86_64/examples/BRS.ZKT
titlelist-windows-x86_64/examples/KENNUNG.ZKT
titlelist-windows-x86_64/examples/NAME.ZKT
titlelist-windows-x86_64/examples/VALOREN.ZKT
titlelist-windows-x86_64/examples/expected-printout
titlelist-windows-x86_64/titlelist.exe
titlelist-windows-x86_64/zkt.exe"
contents=$(cmake -E tar tf "$zip" | LC_ALL=C sort)
if [ "$contents" != "$expected" ]; then
  echo "package.sh: $zip does not hold what it should:" >&2
  diff <(echo "$expected") <(echo "$contents") >&2 || true
  exit 1
fi
# Linked statically: none of the compiler's runtime DLLs (libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll), only the system's own.
for program in build/windows/app/titlelist.exe build/windows/zkt/zkt.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ {print $3}')
  if echo "$dlls" | grep -qi '^lib'; then
    echo "package.sh: $program needs DLLs beyond the system's: $(tr '\n' ' ' <<<"$dlls")" >&2
    exit 1
  fi
done
echo "package.sh: $zip holds the programs, README-Windows.txt, the licence and the examples"
