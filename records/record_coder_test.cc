// The record coder gives every line the codes part that the reference steps
// give it: extraction, normalisation, the first-match scan and the output
// record's forming, whether the field was remembered or not.
#include "records/record_coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "records/field_extraction.h"
#include "records/name_matcher.h"
#include "records/output_record.h"
#include "util/text_utils.h"

namespace {

using namespace std::string_literals;

CountryTable Table() {
  CountryTable t;
  const char* const rows[][3] = {{"NIGER", "562", "NER"},      {"NIGERIA", "566", "NGA"},
                                 {"FRANCE", "250", "FRA"},     {"C\x99TED'IVOIRE", "384", ""},
                                 {"\x99STERREICH", "", "AUT"}, {"AB", "1", "a\"b"},
                                 {"B,A", "22", "CC"},          {"\"Q", "4444", "X"}};
  for (const auto& r : rows) {
    ++t.EntryCount;
    t.CountryName[t.EntryCount] = r[0];
    t.FirstCode[t.EntryCount] = r[1];
    t.SecondCode[t.EntryCount] = r[2];
  }
  return t;
}

// The codes part by the reference steps, one record at a time.
std::string ReferenceTail(const RunSettings& settings, const CountryTable& table,
                          const std::string& line) {
  RecordState record;
  record.RecordLine = line;
  if (settings.SourceFormat == "F") {
    ExtractFixedField(line, settings, record.CountryField);
  } else {
    ExtractDelimitedField(line, settings, record.CountryField);
  }
  if (!record.CountryField.empty()) {
    const int entry = FindCountryEntry(table, record.CountryField);
    record.RecordFirstCode = entry == 0 ? "" : table.FirstCode[entry];
    record.RecordSecondCode = entry == 0 ? "" : table.SecondCode[entry];
    if (record.RecordFirstCode.empty()) record.RecordFirstCode = "999";
    if (record.RecordSecondCode.empty()) record.RecordSecondCode = "XXX";
  }
  std::string out;
  FormOutputRecord(settings, record, out);
  return out.substr(line.size());
}

// Lines drawn from a small pool, so that most fields are met again, over
// an alphabet holding the bytes that matter to the walk and the
// normalisation: blanks, quotes, the delimiters, punctuation, code page 850
// and UTF-8 letters, NUL, CR and LF, and the names' letters.
std::vector<std::string> Lines(std::mt19937& random, size_t pool_size, size_t count) {
  const std::string alphabet = "NIGERAFCB ,;\"\".-&\t\x99\x94"s + "\0\r\n\xC3\x96Q'"s;
  std::vector<std::string> pool;
  for (size_t i = 0; i < pool_size; ++i) {
    std::string line(random() % 48, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    if (random() % 4 == 0) line += "NIGERIA";
    if (random() % 5 == 0) line.insert(0, "\"FRANCE\",");
    pool.push_back(line);
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) lines.push_back(pool[random() % pool.size()]);
  return lines;
}

struct Layout {
  const char* name;
  std::string format;
  int16_t start, length;
  std::string delimiter;
  int literals;
  int16_t number;
};

// Views of `lines` standing one after another in `buffer`, as in the
// input's, with the slack behind the last; the bytes between them are of no
// line.
std::vector<std::string_view> InBuffer(const std::vector<std::string>& lines, std::string& buffer) {
  buffer.clear();
  for (const std::string& line : lines) buffer += line + "\r\n";
  buffer.append(kLineSlack, '"');
  std::vector<std::string_view> views;
  for (size_t at = 0; const std::string& line : lines) {
    views.emplace_back(buffer.data() + at, line.size());
    at += line.size() + 2;
  }
  return views;
}

// TailsOf over `lines` in batches of 1, 2, ... up to RecordCoder::kMaxLines
// and back to 1: every tail is the reference steps' one, a blank line's has no
// data.
void ExpectTailsOfBatches(RecordCoder& coder, const RunSettings& settings,
                          const CountryTable& table, const std::vector<std::string>& lines,
                          const char* name) {
  std::string buffer;
  const std::vector<std::string_view> views = InBuffer(lines, buffer);
  std::vector<std::string_view> tails(RecordCoder::kMaxLines);
  size_t size = 1;
  for (size_t at = 0; at < views.size();) {
    const size_t n = std::min(size, views.size() - at);
    ASSERT_EQ(coder.TailsOf(views.data() + at, n, tails.data()), n) << name;
    for (size_t i = 0; i < n; ++i) {
      const std::string& line = lines[at + i];
      if (IsBlankText(line)) {
        ASSERT_EQ(tails[i].data(), nullptr) << name << ": " << line;
      } else {
        ASSERT_EQ(tails[i], ReferenceTail(settings, table, line)) << name << ": " << line;
      }
    }
    at += n;
    size = size % RecordCoder::kMaxLines + 1;
  }
}

TEST(RecordCoderTest, TailIsWhatTheReferenceStepsForm) {
  const CountryTable table = Table();
  const Layout layouts[] = {
      {"fixed from 1", "F", 1, 20, "", 0, 0},
      {"fixed inside", "F", 5, 9, "", 1, 0},
      {"fixed of one byte", "F", 3, 1, "", 0, 0},
      {"fixed past most lines", "F", 40, 30, "", 0, 0},
      {"comma", "D", 0, 0, ",", 0, 2},
      {"semicolon with literals", "D", 0, 0, ";", 1, 3},
      {"tab, first field", "D", 0, 0, "\t", 0, 1},
      {"extended key", "D", 0, 0, "\0;"s, 1, 2},
  };
  std::mt19937 random(17);
  for (const Layout& l : layouts) {
    RunSettings settings;
    settings.SourceFormat = l.format;
    settings.FieldStart = l.start;
    settings.FieldLength = l.length;
    settings.FieldDelimiter = l.delimiter;
    settings.UseLiterals = l.literals;
    settings.FieldNumber = l.number;
    RecordCoder coder(settings, table);
    std::vector<std::string> lines = Lines(random, 400, 6000);
    // As the record copy's tail: blank lines, with or without NULs, are not
    // written; a line starting with a blank or NUL that is not blank is.
    for (const std::string& blank : {""s, "   "s, "\0 \0"s, " \t"s, " x"s, "\0NIGER"s}) {
      lines.insert(lines.begin() + static_cast<long>(random() % lines.size()), blank);
    }
    for (const std::string& line : lines) {
      const std::string reference = ReferenceTail(settings, table, line);
      ASSERT_EQ(coder.CodesFor(line), reference) << l.name << ": " << line;
      std::string_view tail = "unset";
      const bool written = coder.TailOf(line, tail);
      ASSERT_EQ(written, !IsBlankText(line)) << l.name << ": " << line;
      if (written) {
        ASSERT_EQ(tail, reference) << l.name << ": " << line;
      }
    }
    // The same lines many at a time, in batches of every size up to the
    // most the coder takes, from a coder that has remembered nothing yet.
    RecordCoder batches(settings, table);
    ExpectTailsOfBatches(batches, settings, table, lines, l.name);
  }
}

// Entries that share their codes share a tail; codes that differ only in
// where the same bytes fall, or whose tails are too long to be told apart
// by their bytes' memo, still get their own.
TEST(RecordCoderTest, EntriesSharingCodesAndEntriesNearlySo) {
  CountryTable table;
  const std::string long_code(RecordCoder::kMaxRememberedLength + 6, '7');
  const std::vector<std::vector<std::string>> rows = {{"NIGERIA", "566", "NGA"},
                                                      {"NIGERIJA", "566", "NGA"},
                                                      {"NIJERYA", "566", "NGA"},
                                                      {"ALPHA", "A|", "B"},
                                                      {"BETA", "A", "|B"},
                                                      {"GAMMA", "AB", ""},
                                                      {"DELTA", "", "AB"},
                                                      {"EPSILON", "999", "XXX"},
                                                      {"ZETA", long_code, "L"},
                                                      {"ETA", long_code, "L"},
                                                      {"THETA", long_code + "8", "L"},
                                                      {"IOTA", "566", "NGA"}};
  for (const auto& r : rows) {
    ++table.EntryCount;
    table.CountryName[table.EntryCount] = r[0];
    table.FirstCode[table.EntryCount] = r[1];
    table.SecondCode[table.EntryCount] = r[2];
  }
  for (const char* format : {"F", "D"}) {
    RunSettings settings;
    settings.SourceFormat = format;
    settings.FieldStart = 1;
    settings.FieldLength = 12;
    settings.FieldDelimiter = ",";
    settings.FieldNumber = 1;
    RecordCoder coder(settings, table);
    for (const auto& r : rows) {
      for (const std::string& line : {r[0], "KAPPA"s, ""s, ","s}) {
        ASSERT_EQ(coder.CodesFor(line), ReferenceTail(settings, table, line))
            << format << ": " << line;
      }
    }
  }
}

// A tail is formed when a record first asks for it; those given before
// stay where they are however many come after (short ones, held within
// their text, too), and each entry's is formed once.
TEST(RecordCoderTest, TailsGivenStayWhereTheyAreAsMoreAreFormed) {
  CountryTable table;
  for (int i = 1; i <= 600; ++i) {
    ++table.EntryCount;
    table.CountryName[i] = "N" + std::to_string(1000 + i) + "N";
    table.FirstCode[i] = std::to_string(i);
    table.SecondCode[i] = i % 2 ? "C" : std::string(40, 'L');
  }
  RunSettings settings;
  settings.SourceFormat = "F";
  settings.FieldStart = 1;
  settings.FieldLength = 20;
  RecordCoder coder(settings, table);
  std::vector<std::string_view> given;
  std::vector<std::string> lines;
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= table.EntryCount; ++i) {
      lines.push_back(table.CountryName[i] + (round ? " again" : ""));
      given.push_back(coder.CodesFor(lines.back()));
    }
    lines.push_back("NOWHERE");
    given.push_back(coder.CodesFor(lines.back()));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(given[i], ReferenceTail(settings, table, lines[i])) << lines[i];
    // The second round's records got the tails of the first.
    if (i > static_cast<size_t>(table.EntryCount)) {
      EXPECT_EQ(given[i].data(), given[i - table.EntryCount - 1].data()) << lines[i];
    }
  }
}

// More distinct fields than the coder remembers, and fields too long to be
// remembered: the answers stay those of the reference steps.
TEST(RecordCoderTest, PastWhatItRemembersTheAnswersStayRight) {
  const CountryTable table = Table();
  RunSettings settings;
  settings.SourceFormat = "D";
  settings.FieldDelimiter = ",";
  settings.FieldNumber = 2;
  RecordCoder coder(settings, table);
  std::vector<std::string> lines;
  for (size_t i = 0; i < RecordCoder::kMaxRememberedFields + 500; ++i) {
    lines.push_back("x," + std::to_string(i) + (i % 3 ? "NIGER" : "FRANCE"));
  }
  lines.push_back("x," + std::string(RecordCoder::kMaxRememberedLength + 1, 'Q') + "FRANCE");
  for (int round = 0; round < 2; ++round) {
    for (const std::string& line : lines) {
      ASSERT_EQ(coder.CodesFor(line), ReferenceTail(settings, table, line)) << line.substr(0, 30);
    }
  }
  EXPECT_EQ(coder.RememberedFields(), RecordCoder::kMaxRememberedFields);
}

// Many at a time, the fixed layout: a full memo met by new fields only
// stops being looked into, and then by remembered ones again, with blank
// lines among them; every tail stays the reference steps' one.
TEST(RecordCoderTest, ManyAtATimePastWhatItRemembers) {
  const CountryTable table = Table();
  RunSettings settings;
  settings.SourceFormat = "F";
  settings.FieldStart = 3;
  settings.FieldLength = 14;
  RecordCoder coder(settings, table);
  std::vector<std::string> lines;
  auto field = [](size_t i) { return std::to_string(i) + (i % 3 ? "NIGER" : "FRANCE"); };
  for (size_t i = 0; i < 100000; ++i) {
    lines.push_back(i % 997 == 0 ? "    " : "x " + field(i));
  }
  // Remembered fields again: the memo is looked into once more.
  for (size_t i = 0; i < 70000; ++i) lines.push_back("x " + field(i % 5000));
  ExpectTailsOfBatches(coder, settings, table, lines, "fixed");
  EXPECT_EQ(coder.RememberedFields(), RecordCoder::kMaxRememberedFields);
}

// New fields are looked up together once a batch's memo probes are done:
// a new field standing more than once in a batch, short, with a rest kept
// beside its slot, or too long to be remembered, gets its tail every time,
// and is remembered once.
TEST(RecordCoderTest, NewFieldsOfABatchRepeatedInIt) {
  const CountryTable table = Table();
  RunSettings settings;
  settings.SourceFormat = "F";
  settings.FieldStart = 3;
  settings.FieldLength = 120;
  RecordCoder coder(settings, table);
  const std::vector<std::string> fields = {"NIGER", std::string(30, 'x') + "FRANCE",
                                           std::string(90, 'y') + "NIGERIA", "PERU"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < 20; ++i) lines.push_back("x " + fields[(i * 7) % fields.size()]);
  for (int round = 0; round < 2; ++round) {
    std::string buffer;
    const std::vector<std::string_view> views = InBuffer(lines, buffer);
    std::vector<std::string_view> tails(views.size());
    ASSERT_EQ(coder.TailsOf(views.data(), views.size(), tails.data()), views.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(tails[i], ReferenceTail(settings, table, lines[i])) << round << ": " << lines[i];
    }
    // All but the one longer than a remembered field may be.
    EXPECT_EQ(coder.RememberedFields(), fields.size() - 1);
    EXPECT_EQ(coder.CodesFor(lines[1]), ReferenceTail(settings, table, lines[1]));
  }
}

}  // namespace
