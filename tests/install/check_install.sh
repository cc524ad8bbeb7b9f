#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a Debian user need: the
# programs, their manual pages, the icons in the hicolor theme, valid .desktop entries and AppStream
# metadata; then checks that the Debian package carries the same files with Debian's permissions,
# a copyright file and a changelog, declares its dependencies, and has no lintian error.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
packages=$(mktemp -d)
trap 'rm -rf "$prefix" "$packages"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() { [ -e "$prefix/$1" ] || { echo "missing after install: $1"; fail=1; }; }
for f in bin/velkor bin/dimsal bin/qzv-sim \
         share/applications/velkor.desktop share/applications/dimsal.desktop \
         share/icons/hicolor/scalable/apps/velkor.svg share/icons/hicolor/scalable/apps/dimsal.svg \
         share/man/man1/velkor.1.gz share/man/man1/dimsal.1.gz share/man/man1/qzv-sim.1.gz \
         share/doc/qzv-service/copyright share/doc/qzv-service/changelog.gz \
         lib/systemd/system/qzv-poll@.service; do
  expect "$f"
done
for f in bin/velkor bin/dimsal bin/qzv-sim; do
  [ -x "$prefix/$f" ] || { echo "not executable: $f"; fail=1; }
done
# The monitor's trend module, where the monitor looks for it: bin/../<libdir>/qzv/plugins.
trend_module=$(cd "$prefix/bin" && find ../lib* -path '*/qzv/plugins/qzv-trend.so' 2>/dev/null | head -n 1)
[ -n "$trend_module" ] || { echo "missing after install: the trend module qzv-trend.so"; fail=1; }
# The English interface of both desktop programs: compiled translations where the programs look
# for them (bin/../share/qzv/translations), each starting with the .qm magic number.
for program in velkor dimsal; do
  qm="share/qzv/translations/${program}_en.qm"
  expect "$qm"
  [ "$(head -c 4 "$prefix/$qm" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 3cb86418 ] ||
    { echo "not a compiled translation: $qm"; fail=1; }
done

# Every program has its manual page (qzv-poll too, when it is built), and every page reads
# without a complaint from man.
programs=()
for program in "$prefix"/bin/*; do programs+=("$(basename "$program")"); done
for program in "${programs[@]}"; do
  expect "share/man/man1/$program.1.gz"
done
for page in "$prefix"/share/man/man1/*.1.gz; do
  gzip -t "$page" || { echo "$page is not a valid gzip file"; fail=1; }
  complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  [ -z "$complaints" ] || { echo "man complains about $page:"; echo "$complaints"; fail=1; }
done
# qzv-sim's page documents every option and fault kind its --help lists.
help=$("$prefix/bin/qzv-sim" --help)
sim_page=$(LC_ALL=C.UTF-8 MANWIDTH=250 man --nh --nj -E UTF-8 -l "$prefix/share/man/man1/qzv-sim.1.gz")
options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
faults=$(sed -n '/^ *--fault KIND/,/(may be given/p' <<<"$help" | sed 's/^ *--fault KIND//' | awk '$1 !~ /^\(/ {print $1}')
[ "$(wc -w <<<"$faults")" -ge 2 ] || { echo "no fault kinds found in qzv-sim --help"; fail=1; }
# As whole words: --fault must not pass for being part of --fault-every.
for word in $options $faults; do
  grep -qE -- "(^|[^a-z-])$word([^a-z-]|\$)" <<<"$sim_page" || { echo "man qzv-sim does not mention $word"; fail=1; }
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

# AppStream: the tree as a software centre reads it (metadata, desktop entries, icons together),
# then one component per desktop entry, valid, named after its id, launching that entry.
appstreamcli validate-tree --no-net "$prefix" || fail=1
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$source_dir/packaging/changelog")
for entry in "$prefix"/share/applications/*.desktop; do
  desktop_id=$(basename "$entry")
  metainfo=$(grep -l "<launchable type=\"desktop-id\">$desktop_id</launchable>" "$prefix"/share/metainfo/*.metainfo.xml || true)
  [ -n "$metainfo" ] || { echo "no AppStream metadata launches $desktop_id"; fail=1; continue; }
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
  [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || { echo "$metainfo is not named after its id $id"; fail=1; }
  appstreamcli validate --no-net "$metainfo" || fail=1
  grep -q "<release version=\"$version\"" "$metainfo" || { echo "$metainfo has no release $version"; fail=1; }
  for lang_tag in '<name xml:lang="ru">' '<summary xml:lang="ru">'; do
    grep -qF "$lang_tag" "$metainfo" || { echo "$metainfo has no $lang_tag"; fail=1; }
  done
done

# The package: same files under /usr with Debian's owners and permissions, dependencies declared.
(cd "$build" && cpack -G DEB -B "$packages" >/dev/null)
deb=$(ls "$packages"/*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "package version is not the changelog's $version"; fail=1; }
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/velkor ./usr/bin/dimsal ./usr/bin/qzv-sim ./usr/share/applications/velkor.desktop \
         ./usr/share/icons/hicolor/scalable/apps/dimsal.svg \
         ./usr/share/man/man1/velkor.1.gz ./usr/share/man/man1/dimsal.1.gz ./usr/share/man/man1/qzv-sim.1.gz \
         ./usr/share/doc/qzv-service/copyright ./usr/share/doc/qzv-service/changelog.gz \
         ./usr/share/qzv/translations/velkor_en.qm ./usr/share/qzv/translations/dimsal_en.qm; do
  grep -qF " $f" <<<"$contents" || { echo "package lacks $f"; fail=1; }
done
for program in "${programs[@]}"; do
  grep -qF " ./usr/share/man/man1/$program.1.gz" <<<"$contents" || { echo "package lacks the manual page of $program"; fail=1; }
done
grep -qE " ./usr/lib/(.*/)?qzv/plugins/qzv-trend.so\$" <<<"$contents" || { echo "package lacks the trend module"; fail=1; }
for f in "$prefix"/share/metainfo/*.metainfo.xml; do
  grep -qF " ./usr/share/metainfo/$(basename "$f")" <<<"$contents" || { echo "package lacks $(basename "$f")"; fail=1; }
done
# Directories and programs 0755, everything else 0644, all owned by root.
while read -r mode owner _ _ _ path _; do
  case "$mode" in
    d*|-*x) want=rwxr-xr-x ;;
    *) want=rw-r--r-- ;;
  esac
  [ "${mode:1}" = "$want" ] || { echo "package has $path as $mode"; fail=1; }
  [ "$owner" = root/root ] || { echo "package has $path owned by $owner"; fail=1; }
done <<<"$contents"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6core6 libc6; do
  grep -q "$lib" <<<"$depends" || { echo "package does not depend on $lib (Depends: $depends)"; fail=1; }
done

# lintian: errors fail; what else it says is printed, so a run with --output-on-failure shows it.
# (Exit status 0 means no error tag; anything else is an error tag or lintian failing to run.)
status=0
report=$(lintian --tag-display-limit 0 --allow-root "$deb" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
if [ "$status" -ne 0 ] || grep -q '^E:' <<<"$report"; then
  echo "lintian reports errors (exit status $status)"
  fail=1
fi

exit $fail
