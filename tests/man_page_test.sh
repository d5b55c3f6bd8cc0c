#!/usr/bin/env bash
# A manual page renders with every groff warning on and gives none.
#
#   tests/man_page_test.sh PAGE
set -uo pipefail
page="$1"
warnings="$(groff -man -ww -z "$page" 2>&1)"
status=$?
if [[ $status -ne 0 || -n "$warnings" ]]; then
  echo "FAIL: groff -man -ww -z $page (status $status):" >&2
  echo "$warnings" >&2
  exit 1
fi
echo "$page renders without warnings"
