#!/usr/bin/env bash
# scripts/run and the README's example session in a fresh copy of the
# tracked sources: scripts/run builds QUELVAR and the programs the README
# names beside it, so that the README's next steps (the audit with the list
# checker) work at once; the example session, run in examples/ as the
# README says, leaves `git status` clean.
#
#   tests/scripts_run_test.sh SOURCE_DIR
set -euo pipefail
source="$1"
source "$source/tests/install_common.sh"

git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1 ||
  { echo "skipped: $source is not a git work tree"; exit 77; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
copy="$tmp/quelvar"
mkdir -p "$copy"
git -C "$source" ls-files -z | (cd "$source" && xargs -0 tar -cf - --) | tar -xf - -C "$copy"
git -C "$copy" init -q
git -C "$copy" add -A
git -C "$copy" -c user.name=test -c user.email=test@invalid commit -qm sources

# The build runs no more jobs than the tests may use.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nexec %q -j5 "$@"\n' "$(command -v ninja)" > "$tmp/bin/ninja"
chmod +x "$tmp/bin/ninja"
export PATH="$tmp/bin:$PATH"

# An empty answer ends the run at once.
status=0
(cd "$copy/examples" && printf '\n' | ../scripts/run > "$tmp/run.log" 2>&1) || status=$?
[[ $status -eq 0 ]] || { cat "$tmp/run.log" >&2; fail "scripts/run: exit status $status"; }
for program in quelvar quelvar-v3 quelvar-check-list choose-country-stems make-country-list; do
  [[ -x "$copy/build/$program" ]] || fail "scripts/run did not build $program"
done

# The README's session, then its audit, in examples/.
cd "$copy/examples"
printf 'customers.txt\nlabels.txt\nF\n41\n20\n' | ../build/quelvar > session.log ||
  fail "the fixed example session"
printf 'customers.csv\nlabels.csv\nD\n,Y\n3\n' | ../build/quelvar > session.log ||
  fail "the delimited example session"
cmp labels.txt expected/labels.txt || fail "labels.txt is not examples/expected/labels.txt"
cmp labels.csv expected/labels.csv || fail "labels.csv is not examples/expected/labels.csv"
status=0
../build/quelvar-check-list --names customers.txt --fixed 41 20 > "$tmp/audit.log" 2>&1 || status=$?
[[ $status -eq 1 ]] || { cat "$tmp/audit.log" >&2; fail "the README's audit: exit status $status"; }
grep -q $'^unmatched\t1\tRuritania\t999 XXX' "$tmp/audit.log" ||
  { cat "$tmp/audit.log" >&2; fail "the README's audit does not show Ruritania unmatched"; }

changes="$(git -C "$copy" status --porcelain)"
[[ -z "$changes" ]] || fail "git status after scripts/run and the example session: $changes"
echo "scripts/run test passed"
