#!/bin/sh
# Renews the name corpus in countries/names/ from the installed ICU and
# iso-codes (apt-get install libicu-dev iso-codes python3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
names=$(cd "$here/../../countries/names" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -o "$work/icu-display-names" "$here/icu_display_names.cc" \
  $(pkg-config --cflags --libs icu-uc)
# The regions to name: every ISO 3166-1 country, and Kosovo.
python3 -c '
import json
for c in json.load(open("/usr/share/iso-codes/json/iso_3166-1.json"))["3166-1"]:
    print(c["alpha_2"])
print("XK")' | sort | "$work/icu-display-names" > "$work/cldr.tsv"
python3 "$here/make_corpus.py" "$work/cldr.tsv" "$names"
wc -l "$names/corpus.tsv" "$names/countries.tsv" "$names/subdivisions.tsv"
