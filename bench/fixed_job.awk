# The fixed-layout job as a user would write it in awk, for comparison:
# country field at START, LENGTH; the codes of the first list entry whose
# normalised name occurs in the normalised field, "999"/"XXX" by default,
# each padded to 3 after two blanks; blank lines skipped.
#   LC_ALL=C awk -v list=Country.Lst -v start=81 -v len=20 -f fixed_job.awk
BEGIN {
  RS = "\r\n"; ORS = "\r\n"
  lower = "\201\202\203\204\205\206\207\210\211\212\213\214\215\221\223\224\225\226\227\230\233\240\241\242\243\244\246\247\306\344\347\354"
  upper = "\232\220\266\216\267\217\200\322\323\324\330\327\336\222\342\231\343\352\353Y\235\265\326\340\351\245AO\307\345\350\355"
  for (i = 1; i <= length(lower); i++) up[substr(lower, i, 1)] = substr(upper, i, 1)
  n = 0
  first = 1
  while ((getline line < list) > 0) {
    if (first) { first = 0; continue }
    n++
    split(line, f, "|")
    name[n] = norm(f[1], 0); code1[n] = norm(f[2], 0); code2[n] = norm(f[3], 0)
  }
}
function norm(s, record,   out, i, c, q) {
  s = toupper(s)
  if (s ~ /[\200-\377]/) {
    out = ""
    for (i = 1; i <= length(s); i++) { c = substr(s, i, 1); out = out ((c in up) ? up[c] : c) }
    s = out
  }
  gsub(/[&.-]/, " ", s)
  if (record) gsub(/"/, " ", s)
  if (index(s, "\"") == 0) { gsub(/ /, "", s); return s }
  out = ""; q = 0
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c == "\"") q = !q
    if (c != " " || q) out = out c
  }
  return out
}
/^ *$/ { next }
{
  field = norm(substr($0, start, len), 1)
  c1 = ""; c2 = ""
  if (field != "") {
    for (i = 1; i <= n; i++) if (name[i] == "" || index(field, name[i]) > 0) { c1 = code1[i]; c2 = code2[i]; break }
    if (c1 == "") c1 = "999"
    if (c2 == "") c2 = "XXX"
  }
  printf "%s  %-3s%-3s\r\n", $0, c1, c2
}
