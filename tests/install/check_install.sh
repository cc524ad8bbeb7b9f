#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs: the three
# programs, the icons in the hicolor theme and valid .desktop entries; then checks that the
# Debian package carries the same files and declares its dependencies.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() { [ -e "$prefix/$1" ] || { echo "missing after install: $1"; fail=1; }; }
for f in bin/velkor bin/dimsal bin/qzv-sim \
         share/applications/velkor.desktop share/applications/dimsal.desktop \
         share/icons/hicolor/scalable/apps/velkor.svg share/icons/hicolor/scalable/apps/dimsal.svg; do
  expect "$f"
done
for f in bin/velkor bin/dimsal bin/qzv-sim; do
  [ -x "$prefix/$f" ] || { echo "not executable: $f"; fail=1; }
done

for entry in "$prefix"/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail=1
  program=$(sed -n 's/^Exec=//p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$prefix/bin/$program" ] || { echo "$entry starts $program, which is not installed"; fail=1; }
  [ -e "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "$entry names icon $icon, which is not installed"; fail=1; }
  grep -q '^Name\[ru\]=' "$entry" || { echo "$entry has no Russian name"; fail=1; }
  grep -q '^Comment\[ru\]=' "$entry" || { echo "$entry has no Russian comment"; fail=1; }
  grep -q '^Categories=.*Utility;.*Electronics;' "$entry" || { echo "$entry is not in Utility/Electronics"; fail=1; }
done

# The package: same files under /usr, dependencies declared.
packages=$(mktemp -d)
trap 'rm -rf "$prefix" "$packages"' EXIT
(cd "$build" && cpack -G DEB -B "$packages" >/dev/null)
deb=$(ls "$packages"/*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/velkor ./usr/bin/dimsal ./usr/bin/qzv-sim ./usr/share/applications/velkor.desktop \
         ./usr/share/icons/hicolor/scalable/apps/dimsal.svg; do
  grep -qF " $f" <<<"$contents" || { echo "package lacks $f"; fail=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6core6 libc6; do
  grep -q "$lib" <<<"$depends" || { echo "package does not depend on $lib (Depends: $depends)"; fail=1; }
done

exit $fail
