#!/usr/bin/env python3
"""Writes the name corpus (corpus.tsv, countries.tsv, subdivisions.tsv) from
CLDR's display names (the output of icu-display-names) and Debian's iso-codes
(its JSON files and gettext catalogues). Run by renew.sh when the corpus is
renewed, never by the tests. Standard library only."""

import json
import os
import struct
import sys
import unicodedata

LANGS = ["en", "de", "fr", "es", "it", "nl", "pt"]
ISO_JSON = "/usr/share/iso-codes/json"
LOCALE = "/usr/share/locale"

# Kosovo is not in ISO 3166-1; the list gives it the user-assigned XKX and
# 900 (999 is the no-match code).
KOSOVO = ("XK", "XKX", "900", "Kosovo")


def clean(name):
    # Code page 850 has no right single quote; lists write the apostrophe.
    return name.replace("\u2019", "'").strip()


def read_mo(path):
    """The catalogue's msgid -> msgstr pairs (a reader of the .mo format)."""
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, ids, strs = struct.unpack(order + "4I", data[4:20])
    pairs = {}
    for i in range(count):
        idlen, idoff = struct.unpack(order + "2I", data[ids + 8 * i: ids + 8 * i + 8])
        stlen, stoff = struct.unpack(order + "2I", data[strs + 8 * i: strs + 8 * i + 8])
        msgid = data[idoff: idoff + idlen].decode("utf-8")
        msgstr = data[stoff: stoff + stlen].decode("utf-8")
        if msgid and "\x00" not in msgid:  # no header, no plural forms
            pairs[msgid] = msgstr
    return pairs


def iso_version():
    with open("/usr/share/doc/iso-codes/changelog.Debian.gz", "rb") as f:
        import gzip
        first = gzip.decompress(f.read()).decode().split("\n", 1)[0]
    return first.split("(", 1)[1].split(")", 1)[0].split("-")[0]


# ---- envelope rules: the forms people write on envelopes -------------------

def accents_dropped(name):
    special = {"ß": "ss", "Æ": "AE", "æ": "ae", "Ø": "O", "ø": "o", "Œ": "OE",
               "œ": "oe", "Đ": "D", "đ": "d", "Ł": "L", "ł": "l", "ı": "i"}
    name = "".join(special.get(c, c) for c in name)
    return "".join(c for c in unicodedata.normalize("NFD", name)
                   if not unicodedata.combining(c))


def german_transliteration(name):
    for a, b in (("Ä", "Ae"), ("Ö", "Oe"), ("Ü", "Ue"), ("ä", "ae"), ("ö", "oe"),
                 ("ü", "ue"), ("ß", "ss")):
        name = name.replace(a, b)
    return name


def replace_words(name, pairs):
    """Each whole word (or word sequence) `a` replaced by `b`."""
    out = name
    for a, b in pairs:
        words = out.split(" ")
        aw = a.split(" ")
        n = len(aw)
        i, result = 0, []
        while i < len(words):
            if words[i:i + n] == aw:
                result.extend(b.split(" "))
                i += n
            else:
                result.append(words[i])
                i += 1
        out = " ".join(result)
    return out


def saint_forms(name):
    forms = [replace_words(name, [("Saint", "St."), ("Sainte", "Ste."), ("Sankt", "St.")]),
             replace_words(name, [("St.", "Saint"), ("Ste.", "Sainte")])]
    forms.append(name.replace("Saint-", "St-").replace("Sainte-", "Ste-"))
    return forms


CONJUNCTION = {"en": "and", "de": "und", "fr": "et", "es": "y", "it": "e", "nl": "en", "pt": "e"}


def ampersand_forms(name, lang):
    word = CONJUNCTION[lang]
    forms = [replace_words(name, [(word, "&")]), replace_words(name, [("&", word)])]
    if lang == "es":
        forms.append(replace_words(name, [("e", "&")]))
    return forms


ABBREVIATIONS = [
    ("United States of America", "U.S.A."),
    ("Republic", "Rep."), ("Republik", "Rep."), ("République", "Rép."),
    ("República", "Rep."), ("Repubblica", "Rep."), ("Republiek", "Rep."),
    ("Democratic", "Dem."), ("Demokratische", "Dem."), ("Démocratique", "Dém."),
    ("Democrática", "Dem."), ("Democratica", "Dem."), ("Democratische", "Dem."),
    ("Islands", "Is."), ("Island", "Is."),
]


def abbreviation_forms(name, lang):
    pairs = list(ABBREVIATIONS)
    if name == "United States":
        pairs.append(("United States", "U.S.A."))
    if lang == "es":
        pairs.append(("Estados Unidos", "EE.UU."))
    forms = [replace_words(name, [pair]) for pair in pairs]
    forms.append(replace_words(name, pairs))
    return forms


def envelope_forms(name, lang):
    """(form, rule) for every form the written rules make from `name`."""
    forms = [(accents_dropped(name), "rule: accents dropped")]
    if lang == "de":
        forms.append((german_transliteration(name), "rule: German transliteration"))
    for f in saint_forms(name):
        forms.append((f, "rule: Saint/St./Ste."))
    for f in ampersand_forms(name, lang):
        forms.append((f, "rule: & for and"))
    for f in abbreviation_forms(name, lang):
        forms.append((f, "rule: abbreviations"))
    more = []
    for f, rule in forms:
        if rule != "rule: accents dropped":
            more.append((accents_dropped(f), rule + ", accents dropped"))
    return [(f, r) for f, r in forms + more if f != name]


def main():
    icu_output, out_dir = sys.argv[1], sys.argv[2]
    version = iso_version()
    with open(os.path.join(ISO_JSON, "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    countries.sort(key=lambda c: c["alpha_2"])
    with open(icu_output, encoding="utf-8") as f:
        icu_lines = f.read().splitlines()
    icu_version = icu_lines[0].lstrip("# ").strip()

    with open(os.path.join(out_dir, "countries.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# ISO 3166-1 countries: alpha2, alpha3, numeric, English name.\n")
        f.write("# Source: Debian iso-codes %s, iso_3166-1.json (name); XK Kosovo is\n" % version)
        f.write("# not in ISO 3166-1: its codes are the user-assigned ones the list uses.\n")
        for c in countries:
            f.write("%s\t%s\t%s\t%s\n" % (c["alpha_2"], c["alpha_3"], c["numeric"], clean(c["name"])))
        f.write("\t".join(KOSOVO) + "\n")

    rows, seen = [], set()

    def add(alpha2, lang, kind, name, source):
        name = clean(name)
        key = (alpha2, lang, kind, name)
        if name and key not in seen:
            seen.add(key)
            rows.append(key + (source,))

    for line in icu_lines[1:]:
        alpha2, lang, name = line.split("\t")
        add(alpha2, lang, "cldr", name, icu_version)
    catalogues = {lang: read_mo(os.path.join(LOCALE, lang, "LC_MESSAGES", "iso_3166-1.mo"))
                  for lang in LANGS if lang != "en"}
    for c in countries:
        for field in ("name", "official_name", "common_name"):
            if field not in c:
                continue
            add(c["alpha_2"], "en", "iso", c[field], "iso-codes %s iso_3166-1 %s" % (version, field))
            for lang, pairs in catalogues.items():
                if c[field] in pairs:
                    add(c["alpha_2"], lang, "iso", pairs[c[field]],
                        "iso-codes %s iso_3166-1.mo %s %s" % (version, lang, field))
    named = {(r[0], r[3]) for r in rows}
    for alpha2, lang, kind, name, source in list(rows):
        for form, rule in envelope_forms(name, lang):
            form = " ".join(form.split())
            if (alpha2, form) not in named:
                named.add((alpha2, form))
                add(alpha2, lang, "envelope", form, rule)

    order = {lang: i for i, lang in enumerate(LANGS)}
    kinds = {"cldr": 0, "iso": 1, "envelope": 2}
    rows.sort(key=lambda r: (r[0], kinds[r[2]], order[r[1]]))
    with open(os.path.join(out_dir, "corpus.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# Country names: alpha2, lang, kind, name (UTF-8), source.\n")
        f.write("# cldr: CLDR display names from %s getDisplayCountry.\n" % icu_version)
        f.write("# iso: Debian iso-codes %s, iso_3166-1.json name, official_name and\n" % version)
        f.write("#   common_name, with their translations from the iso_3166-1.mo catalogues.\n")
        f.write("# envelope: forms made from those names by the rules of\n")
        f.write("#   tools/make_corpus.py (accents dropped, German transliteration,\n")
        f.write("#   Saint/St./Ste., & for and, abbreviations).\n")
        f.write("# The right single quote is written as the apostrophe, which code page\n")
        f.write("# 850 has. Made by tools/renew.sh; do not edit.\n")
        for r in rows:
            f.write("\t".join(r) + "\n")

    with open(os.path.join(ISO_JSON, "iso_3166-2.json"), encoding="utf-8") as f:
        subdivisions = json.load(f)["3166-2"]
    by_alpha2 = {c["alpha_2"]: clean(c["name"]) for c in countries}
    lines = []
    for s in subdivisions:
        alpha2 = s["code"].split("-")[0]
        text = "%s, %s" % (s["name"].strip(), by_alpha2[alpha2])
        try:
            text.encode("cp850")
        except UnicodeEncodeError:
            continue  # code page 850 cannot spell it
        lines.append((alpha2, text, s["code"]))
    with open(os.path.join(out_dir, "subdivisions.tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# ISO 3166-2 subdivisions written \"Subdivision, Country\": alpha2, text, source.\n")
        f.write("# Source: Debian iso-codes %s, iso_3166-2.json name and iso_3166-1.json\n" % version)
        f.write("# name; only those that code page 850 can spell. Made by tools/renew.sh.\n")
        for alpha2, text, code in sorted(lines):
            f.write("%s\t%s\tiso-codes %s iso_3166-2 %s\n" % (alpha2, text, version, code))

if __name__ == "__main__":
    main()
