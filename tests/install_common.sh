# Shared by the installation and package tests (sourced, not run): the
# example sessions of the README run through an installed program, and a
# listing of an installed tree to compare with the expected one.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every entry under ROOT with its mode, a link with its target, sorted:
#   -rwxr-xr-x lib/quelvar/quelvar
#   lrwxrwxrwx bin/quelvar -> ../lib/quelvar/quelvar
listing() {
  (cd "$1" && find . -mindepth 1 \( -type l -printf '%M %P -> %l\n' \) -o \( ! -type l -printf '%M %P\n' \)) |
    LC_ALL=C sort
}

# The files of examples/ that are shipped, relative to it: those git tracks
# there (in a source tree outside git, those it would track: what it
# ignores left out), so that nothing the README's session writes there, or
# anything else untracked, can pass for an example.
example_files() {
  local source="$1"
  if git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$source/examples" ls-files --full-name . | sed 's|^examples/||'
  else
    (cd "$source/examples" && find . -type f -printf '%P\n' |
      grep -v -x -e labels.txt -e labels.csv -e session.log)
  fi
}

# The expected entries of the documentation directory DOC (relative), with
# the examples the source tree ships.
doc_listing() {
  local source="$1" doc="$2" file dir
  echo "drwxr-xr-x $doc"
  echo "-rw-r--r-- $doc/README.md"
  echo "-rw-r--r-- $doc/copyright"
  echo "drwxr-xr-x $doc/examples"
  example_files "$source" | while read -r file; do
    echo "-rw-r--r-- $doc/examples/$file"
    dir="$(dirname "$file")"
    while [[ "$dir" != . ]]; do
      echo "drwxr-xr-x $doc/examples/$dir"
      dir="$(dirname "$dir")"
    done
  done | LC_ALL=C sort -u
}

# Compares two listings given as files; shows the difference when they differ.
same_listing() {
  local what="$1" expected="$2" actual="$3"
  if ! diff -u <(LC_ALL=C sort "$expected") "$actual" >&2; then
    fail "$what: the installed files differ from the expected ones (- expected, + installed)"
  fi
}

# Runs the README's two example sessions through PROGRAM (a link to an
# installed program) with the answers from a file, in a fresh directory that
# holds a decoy country list: the program must read the list beside its real
# path, not this one and not one beside the link. The label files must be
# those shipped in examples/expected/.
run_example_sessions() {
  local source="$1" program="$2" work="$3"
  local decoy=$'Decoy list\r\nFRANCE|111|AAA\r\nGERMANY|111|AAA\r\n'
  mkdir -p "$work"
  cp "$source/examples/customers.txt" "$source/examples/customers.csv" "$work/"
  printf '%s' "$decoy" > "$work/Country.Lst"
  printf '%s' "$decoy" > "$(dirname "$program")/Country.Lst"
  local answers labels status
  for session in 'customers.txt\nlabels.txt\nF\n41\n20\n:labels.txt' \
                 'customers.csv\nlabels.csv\nD\n,Y\n3\n:labels.csv'; do
    answers="${session%:*}"
    labels="${session##*:}"
    printf "$answers" > "$work/answers"
    status=0
    (cd "$work" && "$program" < answers > session.log 2> session.err) || status=$?
    [[ $status -eq 0 ]] || { cat "$work/session.log" "$work/session.err" >&2; fail "$program on $labels: exit status $status"; }
    cmp "$work/$labels" "$source/examples/expected/$labels" ||
      fail "$program: $labels differs from examples/expected/$labels"
  done
  rm -f "$(dirname "$program")/Country.Lst"
}
