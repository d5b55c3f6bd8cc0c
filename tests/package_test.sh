#!/usr/bin/env bash
# Package test: CPack builds the Debian package from BUILD_DIR into a
# temporary directory; the package is unpacked with dpkg -x and its control
# files with dpkg-deb -e, and checked: the control fields, the conffiles
# entry of the list, every file with its mode and owner, the link from
# /usr/lib/quelvar to the list in /etc. Then, with that link pointed at the
# unpacked list, the packaged quelvar runs the README's example sessions and
# the packaged checker checks the packaged list. Last, upgrades keep a list
# the user edited.
#
#   tests/package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source="$1"
build="$2"
version="$3"
source "$source/tests/install_common.sh"
umask 022

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (scripts/test installs it: cmake, dpkg-dev, file)"
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb="$tmp/out/quelvar_${version}_amd64.deb"
[[ -f "$deb" ]] || { ls "$tmp/out" >&2; fail "cpack made no quelvar_${version}_amd64.deb"; }

# Control files.
dpkg-deb -e "$deb" "$tmp/control"
[[ "$(cat "$tmp/control/conffiles")" == "/etc/quelvar/Country.Lst" ]] ||
  fail "conffiles does not list exactly /etc/quelvar/Country.Lst: $(cat "$tmp/control/conffiles")"
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == quelvar ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" == "Tarvolin <quelvar@tarvolin.invalid>" ]] ||
  fail "Maintainer: $(field Maintainer)"
# dpkg-shlibdeps found the C and C++ libraries the programs link.
depends="$(field Depends)"
[[ "$depends" =~ (^|, )libc6\ \(\>=\ [0-9] && "$depends" =~ (^|, )libstdc\+\+6\ \(\>=\ [0-9] ]] ||
  fail "Depends lacks versioned libc6 and libstdc++6: $depends"
# A summary, then the long text (no CMake list separators in it).
description="$(field Description)"
[[ "$description" == "appends country codes to the records of a mailing list"$'\n'" QUELVAR copies "* &&
   "$description" != *";"* ]] || fail "Description: $description"

# Files, modes and owners as the package holds them.
{
  cat <<'LIST'
drwxr-xr-x root/root etc
drwxr-xr-x root/root etc/quelvar
-rw-r--r-- root/root etc/quelvar/Country.Lst
drwxr-xr-x root/root usr
drwxr-xr-x root/root usr/bin
lrwxrwxrwx root/root usr/bin/quelvar -> ../lib/quelvar/quelvar
lrwxrwxrwx root/root usr/bin/quelvar-check-list -> ../lib/quelvar/quelvar-check-list
drwxr-xr-x root/root usr/lib
drwxr-xr-x root/root usr/lib/quelvar
lrwxrwxrwx root/root usr/lib/quelvar/Country.Lst -> /etc/quelvar/Country.Lst
-rwxr-xr-x root/root usr/lib/quelvar/quelvar
-rwxr-xr-x root/root usr/lib/quelvar/quelvar-check-list
-rwxr-xr-x root/root usr/lib/quelvar/quelvar-v3
drwxr-xr-x root/root usr/share
drwxr-xr-x root/root usr/share/doc
drwxr-xr-x root/root usr/share/man
drwxr-xr-x root/root usr/share/man/man1
-rw-r--r-- root/root usr/share/man/man1/quelvar-check-list.1.gz
-rw-r--r-- root/root usr/share/man/man1/quelvar.1.gz
LIST
  doc_listing "$source" usr/share/doc/quelvar | sed 's|^\([^ ]*\) |\1 root/root |'
} > "$tmp/expected"
# dpkg-deb -c: mode owner size date time ./path [-> target]
dpkg-deb -c "$deb" |
  awk '{ path = $6; sub(/^\.\//, "", path); sub(/\/$/, "", path); if (path == "" || path == ".") next;
         line = $1 " " $2 " " path; for (i = 7; i <= NF; ++i) line = line " " $i; print line }' |
  LC_ALL=C sort > "$tmp/actual"
same_listing "the package" "$tmp/expected" "$tmp/actual"

# Unpacked, the tree holds the same, and the list is the shipped one.
root="$tmp/root"
dpkg -x "$deb" "$root"
cmp "$root/etc/quelvar/Country.Lst" "$source/countries/Country.Lst" ||
  fail "the packaged list is not the shipped Country.Lst"
[[ "$(readlink "$root/usr/lib/quelvar/Country.Lst")" == /etc/quelvar/Country.Lst ]] ||
  fail "usr/lib/quelvar/Country.Lst does not link to /etc/quelvar/Country.Lst"
for page in quelvar.1 quelvar-check-list.1; do
  gzip -dc "$root/usr/share/man/man1/$page.gz" | cmp - "$build/man/$page" ||
    fail "usr/share/man/man1/$page.gz is not the built $page"
done
[[ "$("$root/usr/bin/quelvar" --version)" == "quelvar $version" ]] ||
  fail "quelvar --version: $("$root/usr/bin/quelvar" --version)"
[[ "$("$root/usr/bin/quelvar-check-list" --version)" == "quelvar-check-list $version" ]] ||
  fail "quelvar-check-list --version: $("$root/usr/bin/quelvar-check-list" --version)"

# The link pointed at the unpacked list, as the installed package has it.
ln -sfn "$root/etc/quelvar/Country.Lst" "$root/usr/lib/quelvar/Country.Lst"
run_example_sessions "$source" "$root/usr/bin/quelvar" "$tmp/work"
status=0
(cd "$tmp" && "$root/usr/bin/quelvar-check-list" > check.log 2>&1) || status=$?
[[ $status -eq 0 ]] || { cat "$tmp/check.log" >&2; fail "the packaged checker on the packaged list: exit status $status"; }

# Upgrades, installed with dpkg into a root and a package database of their
# own (the machine's are never touched): a list the user edited is kept, and
# the new list arrives beside it as Country.Lst.dpkg-dist; an unedited list
# is replaced. The next version is this package with its version raised,
# its list changed or not.
dpkg_into() {
  dpkg --root="$1" --admindir="$1/var/lib/dpkg" --force-depends --force-script-chrootless --force-not-root \
    --force-confold --log=/dev/null -i "$2" < /dev/null > "$1.log" 2>&1 ||
    { cat "$1.log" >&2; fail "dpkg -i $2 into $1"; }
}
next_version() {
  local dir="$tmp/next-$1"
  dpkg-deb -R "$deb" "$dir"
  sed -i "s/^Version: .*/Version: ${version}+1/" "$dir/DEBIAN/control"
  [[ "$1" == changed ]] && printf 'NEW LAND|901|NLX\r\n' >> "$dir/etc/quelvar/Country.Lst"
  dpkg-deb --root-owner-group -b "$dir" "$tmp/next-$1.deb" > /dev/null
  echo "$tmp/next-$1.deb"
}
changed="$(next_version changed)"
unchanged="$(next_version unchanged)"
edit=$'EDITED|902|EDX\r\n'
# Each row: the user edits the list (yes/no), the next package's list
# (changed/unchanged), the list afterwards (user's/new/old), whether a
# Country.Lst.dpkg-dist with the new list is left beside it.
while read -r label edits next after dist; do
  up="$tmp/upgrade-$label"
  mkdir -p "$up/var/lib/dpkg/updates" "$up/var/lib/dpkg/info"
  touch "$up/var/lib/dpkg/status"
  dpkg_into "$up" "$deb"
  list="$up/etc/quelvar/Country.Lst"
  [[ $edits == yes ]] && printf '%s' "$edit" >> "$list"
  cp "$list" "$tmp/before"
  if [[ $next == changed ]]; then dpkg_into "$up" "$changed"; else dpkg_into "$up" "$unchanged"; fi
  dpkg-deb -R "$changed" "$tmp/new-$label"
  case $after in
    user) cmp "$list" "$tmp/before" || fail "$label: the edited list was not kept" ;;
    new) cmp "$list" "$tmp/new-$label/etc/quelvar/Country.Lst" || fail "$label: the new list was not installed" ;;
  esac
  if [[ $dist == yes ]]; then
    cmp "$list.dpkg-dist" "$tmp/new-$label/etc/quelvar/Country.Lst" ||
      fail "$label: no Country.Lst.dpkg-dist with the new list"
  elif [[ -e "$list.dpkg-dist" ]]; then
    fail "$label: a Country.Lst.dpkg-dist was left"
  fi
  [[ "$(readlink "$up/usr/lib/quelvar/Country.Lst")" == /etc/quelvar/Country.Lst ]] ||
    fail "$label: the link to the list is gone"
done <<'CASES'
edited-new-list   yes changed   user yes
unedited-new-list no  changed   new  no
edited-same-list  yes unchanged user no
CASES

echo "package test passed: quelvar_${version}_amd64.deb"
