#!/bin/sh
# Copies the library's sources and public headers from the scorelink
# repository into src/lib, the sample data of data/ into inst/extdata, and writes src/Makevars with their objects, so that
# the package (and a tarball made by R CMD build) compiles on its own. Run by
# configure when the package sits in the repository; run it before R CMD
# build. Files that did not change keep their time stamps (and objects).
#
# Usage: tools/copy-library.sh [REPOSITORY]  (default: the package's parent
# folder, as in the repository's r/).
set -eu
pkg=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "${1:-$pkg/..}" && pwd)
if [ ! -f "$root/include/scorelink/scorelink.hpp" ] || [ ! -d "$root/core" ]; then
  echo "copy-library.sh: $root is not the scorelink repository" >&2
  exit 1
fi
lib="$pkg/src/lib"
new="$pkg/src/lib.new"
rm -rf "$new"
mkdir -p "$new"
cp -R "$root/include" "$new/include"
# The rooms of the library, as in the top-level CMakeLists.txt.
for room in core numeric equate scale smooth boot cll kernel irt; do
  mkdir -p "$new/$room"
  for f in "$root/$room"/*.cpp "$root/$room"/*.hpp; do
    [ -f "$f" ] && cp "$f" "$new/$room/"
  done
done
rm -f "$new/core/demo_main.cpp"   # the demo driver's main()
# The records' owners the package shares with the Python package.
mkdir -p "$new/bindings"
cp "$root/bindings/"*.hpp "$new/bindings/"

# Replace only what changed, and drop what the repository no longer has.
mkdir -p "$lib"
(cd "$new" && find . -type f) | while read -r f; do
  if ! cmp -s "$new/$f" "$lib/$f"; then
    mkdir -p "$(dirname "$lib/$f")"
    cp "$new/$f" "$lib/$f"
  fi
done
(cd "$lib" && find . -type f ! -name '*.o') | while read -r f; do
  if [ ! -f "$new/$f" ]; then rm -f "$lib/$f" "$lib/${f%.cpp}.o"; fi
done
rm -rf "$new"

# The sample data, for the examples and tests.
mkdir -p "$pkg/inst/extdata"
for f in "$root"/data/*.dat; do
  cmp -s "$f" "$pkg/inst/extdata/$(basename "$f")" || cp "$f" "$pkg/inst/extdata/"
done

objects=$(cd "$pkg/src" && ls lib/*/*.cpp | sed 's/\.cpp$/.o/' | tr '\n' ' ')
sed "s|@LIBRARY_OBJECTS@|$objects|" "$pkg/tools/Makevars.in" > "$pkg/src/Makevars.new"
if cmp -s "$pkg/src/Makevars.new" "$pkg/src/Makevars"; then
  rm -f "$pkg/src/Makevars.new"
else
  mv "$pkg/src/Makevars.new" "$pkg/src/Makevars"
fi
