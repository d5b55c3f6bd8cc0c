// Tests of country name normalisation in both passes, and of the one-pass
// form against the three steps it stands for.
#include "countries/normalize.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/text.h"
#include "util/text_utils.h"

namespace {

using namespace std::string_literals;

TEST(NormalizeTest, BothPasses) {
  struct Case {
    const char* label;
    std::string input;
    std::string table_pass;
    std::string record_pass;
  };
  const std::vector<Case> cases = {
      {"hyphen", "Guinea-Bissau", "GUINEABISSAU", "GUINEABISSAU"},
      {"full stop and ampersand", "St. Kitts & Nevis", "STKITTSNEVIS", "STKITTSNEVIS"},
      {"abbreviation", "u.s.a.", "USA", "USA"},
      {"blanks", "  united   kingdom  ", "UNITEDKINGDOM", "UNITEDKINGDOM"},
      {"quoted name", "\"New York\"", "\"NEW YORK\"", "NEWYORK"},
      {"unmatched quote", "\"NEW ZEALAND", "\"NEW ZEALAND", "NEWZEALAND"},
      {"code page 850 accent", "C\x93te d'Ivoire", "C\xe2TED'IVOIRE", "C\xe2TED'IVOIRE"},
      {"code", "0-40", "040", "040"},
      {"code with blanks", "  250 ", "250", "250"},
      {"second code", "U.K.", "UK", "UK"},
      {"tab stays", "NEW\tZEALAND", "NEW\tZEALAND", "NEW\tZEALAND"},
      {"nul stays", "A\0B"s, "A\0B"s, "A\0B"s},
      {"other punctuation passes", "a/b(c),d'e", "A/B(C),D'E", "A/B(C),D'E"},
      {"quotes inside a name", "a \"b c\" d", "A\"B C\"D", "ABCD"},
      {"empty", "", "", ""},
      {"only punctuation and blanks", " -.. & - ", "", ""},
      // Valid UTF-8 with a multi-byte sequence compares in code page 850;
      // any other text, a sequence cut short by a fixed field included, as
      // its bytes.
      {"two-byte letter", "\xc3\x96sterreich", "\x99STERREICH", "\x99STERREICH"},
      {"two letters, hyphen and blank", "S\xc3\xa3o Tom\xc3\xa9-Pr", "S\xc7OTOM\x90PR",
       "S\xc7OTOM\x90PR"},
      {"16 bytes and more (record blocks)",
       "Rep\xc3\xba"
       "blica Dominicana",
       "REP\xe9"
       "BLICADOMINICANA",
       "REP\xe9"
       "BLICADOMINICANA"},
      {"quoted", "\"Pa\xc3\xadses Bajos\"", "\"PA\xd6SES BAJOS\"", "PA\xd6SESBAJOS"},
      {"character code page 850 lacks keeps its bytes", "C\xc3\xb4te d\xe2\x80\x99Ivoire",
       "C\xe2TED\xe2\x80\x99IVOIRE", "C\xe2TED\xe2\x80\x99IVOIRE"},
      {"only characters code page 850 lacks", "\xe2\x80\x99\xe2\x80\x99",
       "\xe2\x80\x99\xe2\x80\x99", "\xe2\x80\x99\xe2\x80\x99"},
      {"sequence cut at the end stays bytes", "C\xc3\xb4te \xc3", "C\xc3\xb4TE\xc3",
       "C\xc3\xb4TE\xc3"},
      {"code page 850 is not UTF-8", "C\x93te", "C\xe2TE", "C\xe2TE"},
      {"UTF-8 beside a code page 850 byte", "\xc3\xa9\x82", "\xc3\xa9\x90", "\xc3\xa9\x90"},
      {"overlong form", "A\xc0\xaf", "A\xc0\xaf", "A\xc0\xaf"},
      {"surrogate", "A\xed\xa0\x80", "A\xed\xb5\x80", "A\xed\xb5\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeCountryName(c.input, TableTranslation), c.table_pass) << c.label;
    EXPECT_EQ(NormalizeCountryName(c.input, RecordTranslation), c.record_pass) << c.label;
    std::string out = "reused";
    NormalizeCountryName(c.input, RecordTranslation, out);
    EXPECT_EQ(out, c.record_pass) << c.label;
  }
}

// The three steps, of the text's code page 850 form when it is UTF-8.
std::string ThreeSteps(std::string_view text, std::string_view translation) {
  std::string cp850;
  std::string upper = UpperCase(CountryNameInCp850(text, cp850) ? std::string_view(cp850) : text);
  TranslateChars(upper, translation);
  return RemoveBlanks(upper);
}

// The record loop's one-pass form must give exactly what the three steps
// give, for any bytes and any translation, including translations that make
// or unmake double quotes.
TEST(NormalizeTest, OnePassEqualsTheThreeSteps) {
  const std::vector<std::string> translations = {
      std::string(TableTranslation),
      std::string(RecordTranslation),
      "",
      "a\"",
      "\" ",
      "x\"\"y",
      "AB",
      "\x93 \x94\"",
      "odd&-",
  };
  // \xc3 \xa9 and \xe2 \x80 \x99 make UTF-8 sequences (é, ’) often enough.
  const std::string alphabet = "aAzZ \"&-.\t\0\x81\x93\x94\x98\xa4\xe2\xff'x\xc3\xa9\x80\x99"s;
  std::mt19937 random(850);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  std::string out = "previous contents that are longer than most inputs here";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text.push_back(alphabet[pick(random)]);
    for (const std::string& t : translations) {
      NormalizeCountryName(text, t, out);
      ASSERT_EQ(out, ThreeSteps(text, t)) << "text \"" << text << "\", translation \"" << t << "\"";
    }
  }
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  for (const std::string& t : translations) {
    EXPECT_EQ(NormalizeCountryName(every_byte, t), ThreeSteps(every_byte, t)) << t;
  }
}

// Record fields of every length up to past the longest one worked in
// blocks, mostly ASCII as mailing lists are, with runs of blanks and
// punctuation and an occasional code page 850 byte, against the three steps.
TEST(NormalizeTest, LongRecordFieldsEqualTheThreeSteps) {
  const std::string ascii = "unitedSTATESofAmerica0123 \"&-.'/,\t";
  const std::string other = "\x81\x93\x98\xa4\xe2\xff\x80";
  std::mt19937 random(16);
  std::uniform_int_distribution<size_t> pick_ascii(0, ascii.size() - 1),
      pick_other(0, other.size() - 1);
  std::uniform_int_distribution<int> length(0, 260), percent(0, 99);
  std::string out;
  for (int round = 0; round < 20000; ++round) {
    const int foreign = percent(random) < 50 ? 0 : percent(random) / 10;
    const int blanks = percent(random);
    std::string text;
    for (int n = length(random); n > 0; --n) {
      if (percent(random) < foreign) {
        text.push_back(other[pick_other(random)]);
      } else if (percent(random) < blanks / 2) {
        text.push_back(' ');
      } else {
        text.push_back(ascii[pick_ascii(random)]);
      }
    }
    NormalizeCountryName(text, RecordTranslation, out);
    ASSERT_EQ(out, ThreeSteps(text, RecordTranslation)) << "text \"" << text << "\"";
  }
}

// The bytes a record field is made of, each class the record pass treats
// in its own way: letters of both cases, blanks, punctuation that goes or
// stays, NUL, code page 850 letters, UTF-8 sequences valid, lacking from the
// code page, cut short and invalid.
const std::vector<std::string>& FieldPieces() {
  // clang-format off
  static const std::vector<std::string> pieces = {
      "a", "z", "Q", " ", " ", "&", "-", ".", "\"", "'", ",", "\t", "\0"s, "\x81", "\x93",
      "\x98", "\xa4", "\xa6", "\xff", "\xc3\xa9", "\xc3\xb6", "\xc2\xa0", "\xc4\xb1",
      "\xe2\x80\x99", "\xf0\x9f\x98\x80", "\xc3", "\xe2\x80", "\xc0\xaf",
      "\xed\xa0\x80", "\x80", "\xf5"};
  // clang-format on
  return pieces;
}

// Record fields up to past the short ones done in one pass, against the
// three steps: random fields, often padded with blanks as fixed fields
// are, mostly ASCII, some wholly valid UTF-8, some not.
TEST(NormalizeTest, RecordFieldsOfEveryByteClassEqualTheThreeSteps) {
  const std::vector<std::string>& pieces = FieldPieces();
  std::mt19937 random(64);
  std::string out = "stale";
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    const size_t length = random() % 72;
    const int mix = static_cast<int>(random() % 3);  // ASCII only, valid UTF-8, any
    while (text.size() < length) {
      const std::string& piece = pieces[random() % pieces.size()];
      const bool ascii = static_cast<unsigned char>(piece[0]) < 0x80;
      const bool valid = ascii || (piece.size() >= 2 && piece != "\xe2\x80" &&
                                   piece != "\xc0\xaf" && piece != "\xed\xa0\x80");
      if ((mix == 0 && !ascii) || (mix == 1 && !valid)) continue;
      text += piece;
    }
    if (random() % 2 == 0) text.resize(text.size() + random() % 20, ' ');
    NormalizeCountryName(text, RecordTranslation, out);
    ASSERT_EQ(out, ThreeSteps(text, RecordTranslation)) << "text \"" << text << "\"";
  }
}

// One byte of each class at every place of ASCII text of every short
// length, so that it falls alone into each word and each block the fast
// paths read (the last of which overlaps the one before it).
TEST(NormalizeTest, OneByteOfEachClassAtEveryPlace) {
  std::string out;
  for (const std::string& piece : FieldPieces()) {
    for (size_t length = 0; length <= 66; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        for (char fill : {'x', ' '}) {
          std::string text(length, fill);
          text.insert(at, piece);
          NormalizeCountryName(text, RecordTranslation, out);
          ASSERT_EQ(out, ThreeSteps(text, RecordTranslation))
              << "text \"" << text << "\", at " << at;
        }
      }
    }
  }
}

// The record pass is bytewise exactly when the text is not compared in its
// code page 850 form, and is then the bytes one by one through
// RecordPassOfByte, the blanks left out.
TEST(NormalizeTest, BytewiseRecordPass) {
  const std::vector<std::string>& pieces = FieldPieces();
  std::mt19937 random(128);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 24); n > 0; --n) {
      text += pieces[random() % pieces.size()];
      // Valid UTF-8 sequences often stand alone.
      if (round % 2 == 0 && static_cast<unsigned char>(text.back()) >= 0x80) break;
    }
    std::string cp850;
    const bool bytewise = !CountryNameInCp850(text, cp850);
    ASSERT_EQ(RecordPassIsBytewise(text), bytewise) << "text \"" << text << "\"";
    if (bytewise) {
      std::string bytes;
      for (char c : text) {
        const char pass = static_cast<char>(RecordPassOfByte(static_cast<unsigned char>(c)));
        if (pass != ' ') bytes += pass;
      }
      ASSERT_EQ(bytes, NormalizeCountryName(text, RecordTranslation)) << "text \"" << text << "\"";
    }
  }
}

TEST(NormalizeTest, ReusedBufferIsNotReallocated) {
  std::string out;
  out.reserve(128);
  const char* storage = out.data();
  for (std::string_view text : {"United Kingdom", "u.s.a.", "", "St. Kitts & Nevis"}) {
    NormalizeCountryName(text, RecordTranslation, out);
    EXPECT_EQ(out.data(), storage) << text;
  }
}

TEST(NormalizeTest, TablePassOverEveryFieldOfTheEntriesOnly) {
  CountryTable table;
  table.EntryCount = 2;
  table.CountryName[0] = "index zero";
  table.CountryName[1] = "United Kingdom";
  table.FirstCode[1] = " 8-26 ";
  table.SecondCode[1] = "u.k.";
  table.CountryName[2] = "\"New York\"";
  table.CountryName[3] = "beyond the count";
  NormalizeTable(table);
  EXPECT_EQ(table.CountryName[1], "UNITEDKINGDOM");
  EXPECT_EQ(table.FirstCode[1], "826");
  EXPECT_EQ(table.SecondCode[1], "UK");
  EXPECT_EQ(table.CountryName[2], "\"NEW YORK\"") << "the table pass keeps double quotes";
  EXPECT_EQ(table.FirstCode[2], "");
  EXPECT_EQ(table.CountryName[0], "index zero");
  EXPECT_EQ(table.CountryName[3], "beyond the count");
}

// Only names are read as UTF-8: codes keep the list's bytes, upper-cased
// and translated as any code (é in UTF-8 is C3 A9, which no step changes;
// read as UTF-8 it would become code page 850 É, 90h).
TEST(NormalizeTest, TablePassKeepsTheBytesOfCodesInUtf8) {
  CountryTable table;
  table.EntryCount = 1;
  table.CountryName[1] =
      "Fran\xc3\xa7"
      "e";
  table.FirstCode[1] = "2-50";
  table.SecondCode[1] = "fr\xc3\xa9";
  NormalizeTable(table);
  EXPECT_EQ(table.CountryName[1],
            "FRAN\x80"
            "E")
      << "the name compares in code page 850";
  EXPECT_EQ(table.FirstCode[1], "250");
  EXPECT_EQ(table.SecondCode[1], "FR\xc3\xa9");
  EXPECT_EQ(NormalizeCountryCode("u.k. \x82"), "UK\x90") << "code page 850 letters upper-cased";
}

}  // namespace
