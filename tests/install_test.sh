#!/usr/bin/env bash
# Installation test: `cmake --install BUILD --prefix P` into a temporary
# prefix gives the expected files, links and modes, and the installed
# programs, started through their links in P/bin from another directory,
# find the list beside their real path.
#
#   tests/install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source="$1"
build="$2"
source "$source/tests/install_common.sh"
umask 022

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" ||
  { cat "$tmp/install.log" >&2; fail "cmake --install"; }

{
  cat <<'LIST'
drwxr-xr-x bin
lrwxrwxrwx bin/quelvar -> ../lib/quelvar/quelvar
lrwxrwxrwx bin/quelvar-check-list -> ../lib/quelvar/quelvar-check-list
drwxr-xr-x lib
drwxr-xr-x lib/quelvar
-rw-r--r-- lib/quelvar/Country.Lst
-rwxr-xr-x lib/quelvar/quelvar
-rwxr-xr-x lib/quelvar/quelvar-check-list
-rwxr-xr-x lib/quelvar/quelvar-v3
drwxr-xr-x share
drwxr-xr-x share/doc
drwxr-xr-x share/man
drwxr-xr-x share/man/man1
-rw-r--r-- share/man/man1/quelvar-check-list.1.gz
-rw-r--r-- share/man/man1/quelvar.1.gz
LIST
  doc_listing "$source" share/doc/quelvar
} > "$tmp/expected"
listing "$prefix" > "$tmp/actual"
same_listing "cmake --install" "$tmp/expected" "$tmp/actual"

cmp "$prefix/lib/quelvar/Country.Lst" "$source/countries/Country.Lst" ||
  fail "the installed Country.Lst is not the shipped list"
for page in quelvar.1 quelvar-check-list.1; do
  gzip -dc "$prefix/share/man/man1/$page.gz" | cmp - "$build/man/$page" ||
    fail "share/man/man1/$page.gz is not the built $page"
done

run_example_sessions "$source" "$prefix/bin/quelvar" "$tmp/work"

status=0
(cd "$tmp" && "$prefix/bin/quelvar-check-list" > check.log 2>&1) || status=$?
[[ $status -eq 0 ]] || { cat "$tmp/check.log" >&2; fail "quelvar-check-list on the installed list: exit status $status"; }

echo "install test passed"
