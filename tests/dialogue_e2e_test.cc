// End-to-end tests of the operator dialogue and the whole run: the file and
// format screen, the field location screen, and complete runs under a
// terminal and with redirected standard streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace {

using e2e::SessionOptions;
using e2e::TerminalSession;
using namespace std::chrono_literals;

constexpr std::string_view kEnter = e2e::keys::kEnter;
constexpr std::string_view kTab = e2e::keys::kTab;

constexpr std::string_view kTitle = "Tarvolin v2.1  08/12/93";
constexpr std::string_view kInputPrompt = "Input File  :  ";
constexpr std::string_view kOutputPrompt = "Output File :  ";
constexpr std::string_view kFormatPrompt = "Source format? <F>ixed or <D>elimited: ";
constexpr std::string_view kHeading = "Country Field Location";
constexpr std::string_view kStartPrompt = "Starting Byte:  ";
constexpr std::string_view kLengthPrompt = "Length       :  ";
constexpr std::string_view kDelimiterPrompt = "What is the field delimiter:        ";
constexpr std::string_view kLiteralsPrompt = "Use Literals? ";
constexpr std::string_view kFieldPrompt = "What field holds the country name:  ";

constexpr std::string_view kCountries =
    "Test countries\r\n"
    "FRANCE|250|FRA\r\n"
    "GERMANY|276|DEU\r\n"
    "UNITED STATES|840|USA\r\n";

// One-letter names A to P, the code of each its place in the alphabet: the
// record "ABCDEFGHIJKLMNOP" read with length 1 shows which starting byte was
// taken.
std::string LetterList() {
  std::string list = "Letters\r\n";
  for (char c = 'A'; c <= 'P'; ++c) {
    list +=
        std::string(1, c) + "|" + std::to_string(c - 'A' + 1) + "|" + std::string(3, c) + "\r\n";
  }
  return list;
}
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOP";

// The output record of the alphabet line read at `start`.
std::string AlphabetOutput(int start) {
  std::string code = std::to_string(start);
  code.resize(3, ' ');
  return std::string(kAlphabet) + "  " + code + std::string(3, static_cast<char>('A' + start - 1)) +
         "\r\n";
}

// A record of the fixed layout: name in 1-22, town in 23-40, country from 41.
std::string FixedRecord(std::string name, std::string town, std::string_view country) {
  name.resize(22, ' ');
  town.resize(18, ' ');
  return name + town + std::string(country);
}

// Binaries with a country list of the test's own beside them, made once.
std::string Installed(const std::string& binary, std::string_view list) {
  return e2e::InstalledWithList(binary, list);
}

std::string RightTrimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A row as shown, without its trailing blanks.
std::string Shown(const TerminalSession& s, int row) { return RightTrimmed(s.Row(row)); }

std::string Indented(std::string_view text) { return "    " + std::string(text); }

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// One answer or key of a whole run. Under the terminal a line is typed with
// Enter; redirected, it is one line of the answers file. A key is sent
// alone, with no line end.
struct Step {
  std::string text;
  bool key = false;
};
Step Key(std::string_view text) { return {std::string(text), true}; }

// A complete run: the input file, every answer, and the output file it must
// leave (none when `output` is not set: the run ends before the records).
struct Scenario {
  std::string name;
  std::string list;
  std::string input;
  std::vector<Step> steps;
  bool writes = true;
  std::string output;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

std::string TerminalKeys(const std::vector<Step>& steps) {
  std::string keys;
  for (const Step& step : steps) keys += step.key ? step.text : step.text + std::string(kEnter);
  return keys;
}

std::string AnswersFile(const std::vector<Step>& steps) {
  std::string answers;
  for (const Step& step : steps) answers += step.key ? step.text : step.text + "\n";
  return answers;
}

const std::string kFixedInput = FixedRecord("Marie Dubois", "Lyon", "France") + "\r\n" +
                                FixedRecord("Hans Becker", "Muenchen", "germany   ") + "\r\n" +
                                "\r\n" + FixedRecord("John Carter", "Boston", "United States") +
                                "\r\n" + FixedRecord("Kenji Sato", "Osaka", "Japan") + "\r\n";
const std::string kFixedOutput =
    FixedRecord("Marie Dubois", "Lyon", "France") + "  250FRA\r\n" +
    FixedRecord("Hans Becker", "Muenchen", "germany   ") + "  276DEU\r\n" +
    FixedRecord("John Carter", "Boston", "United States") + "  840USA\r\n" +
    FixedRecord("Kenji Sato", "Osaka", "Japan") + "  999XXX\r\n";

// The same records, delimited by `d`, quoted or not.
std::string DelimitedInput(std::string_view d) {
  std::string s(d);
  return "\"Dubois, Marie\"" + s + "\"Lyon\"" + s + "\"France\"\r\n" + "Becker" + s + "Muenchen" +
         s + "Germany\r\n" + "Sato" + s + "Osaka" + s + "Japan\r\n";
}
std::string DelimitedOutput(std::string_view d, bool literals) {
  std::string s(d);
  auto codes = [&](std::string_view a, std::string_view b) {
    std::string q = literals ? "\"" : "";
    return s + q + std::string(a) + q + s + q + std::string(b) + q + "\r\n";
  };
  return "\"Dubois, Marie\"" + s + "\"Lyon\"" + s + "\"France\"" + codes("250", "FRA") + "Becker" +
         s + "Muenchen" + s + "Germany" + codes("276", "DEU") + "Sato" + s + "Osaka" + s + "Japan" +
         codes("999", "XXX");
}

// A record that either branch reads as France: bytes 13 to 18, or field 3.
const std::string kEitherInput = "Smith,Paris,France\r\n";
const std::string kAsFixed = "Smith,Paris,France  250FRA\r\n";
const std::string kAsDelimited = "Smith,Paris,France,250,FRA\r\n";

std::vector<Step> FilesThen(std::vector<Step> rest) {
  std::vector<Step> steps = {{"in.txt"}, {"out.txt"}};
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

std::vector<Scenario> Scenarios() {
  const std::string letters = LetterList();
  const std::string alphabet = std::string(kAlphabet) + "\r\n";
  std::vector<Scenario> runs = {
      {"Fixed", std::string(kCountries), kFixedInput, FilesThen({{"F"}, {"41"}, {"20"}}), true,
       kFixedOutput},
      {"MissingInputThenFound",
       std::string(kCountries),
       kFixedInput,
       {{"missing.txt"}, {"missing.txt"}, {"in.txt"}, {"out.txt"}, {"f"}, {"41"}, {"20"}},
       true,
       kFixedOutput},
      {"RejectedLengthAsksStartAgain", letters, alphabet,
       FilesThen({{"F"}, {"2"}, {"0"}, {"3"}, {"1"}}), true, AlphabetOutput(3)},
      {"EmptyFirstAnswer", std::string(kCountries), kFixedInput, {{""}}, false, ""},
      {"BlankOutputAnswer", std::string(kCountries), kFixedInput, {{"in.txt"}, {"   "}}, false, ""},
      {"BlankFormatAnswer", std::string(kCountries), kFixedInput, FilesThen({{"   "}}), false, ""},
      {"EmptyStartingByte", std::string(kCountries), kFixedInput, FilesThen({{"F"}, {""}}), false,
       ""},
      {"EmptyLength", std::string(kCountries), kFixedInput, FilesThen({{"F"}, {"41"}, {" "}}),
       false, ""},
      {"BlankDelimiterKey", std::string(kCountries), DelimitedInput(","),
       FilesThen({{"D"}, Key(" ")}), false, ""},
      {"EmptyFieldNumber", std::string(kCountries), DelimitedInput(","),
       FilesThen({{"D"}, Key(","), {"n"}, {""}}), false, ""},
      // A rejected field number: the next pass's own answer decides the
      // literals, and the delimiter key is taken afresh.
      {"LiteralsOfLastPassDecide", std::string(kCountries), DelimitedInput(";"),
       FilesThen({{"D"}, Key(","), {"y"}, {"0"}, Key(";"), {"n"}, {"3"}}), true,
       DelimitedOutput(";", false)},
      {"LiteralsOfLastPassDecideYes", std::string(kCountries), DelimitedInput(","),
       FilesThen({{"D"}, Key(","), {"n"}, {"-1"}, Key(","), {"Y"}, {"3"}}), true,
       DelimitedOutput(",", true)},
  };

  // Format answers: upper-cased and trimmed, "D" winning over "F"; one
  // holding neither letter is asked again.
  const std::vector<Step> fixed_rest = {{"13"}, {"6"}};
  const std::vector<Step> delimited_rest = {Key(","), {"n"}, {"3"}};
  struct Format {
    std::string name;
    std::vector<std::string> answers;
    bool delimited;
  };
  for (const Format& f : std::vector<Format>{
           {"FormatLowerFWithBlanks", {"  f  "}, false},
           {"FormatFD", {"FD"}, true},
           {"FormatDF", {"df"}, true},
           {"FormatFixedHoldsD", {"Fixed"}, true},
           {"FormatDelimited", {"Delimited"}, true},
           {"FormatNeitherAskedAgain", {"x", "?", "f"}, false},
           {"FormatNeitherThenEmptyEnds", {"x", ""}, false},
       }) {
    std::vector<Step> steps = FilesThen({});
    for (const std::string& a : f.answers) steps.push_back({a});
    bool ends = f.answers.back().empty();
    if (!ends) {
      const std::vector<Step>& rest = f.delimited ? delimited_rest : fixed_rest;
      steps.insert(steps.end(), rest.begin(), rest.end());
    }
    runs.push_back({f.name, std::string(kCountries), kEitherInput, steps, !ends,
                    f.delimited ? kAsDelimited : kAsFixed});
  }

  // Starting bytes: ParseNumber then rounding to even; a value not greater
  // than 0 gets the message and the starting byte "1" of the next pass.
  struct Start {
    std::string name;
    std::string answer;
    int value;  // 0: rejected
  };
  for (const Start& s : std::vector<Start>{
           {"Start12abc", "12abc", 12},
           {"StartAbc", "abc", 0},
           {"StartInnerBlank", "1 2", 12},
           {"StartTwoPointFive", "2.5", 2},
           {"StartThreePointFive", "3.5", 4},
           {"StartPointFour", "0.4", 0},
           {"StartPointSix", "0.6", 1},
           {"StartMinusFive", "-5", 0},
           {"StartZero", "0", 0},
       }) {
    std::vector<Step> steps = FilesThen({{"F"}, {s.answer}});
    if (s.value == 0) steps.push_back({"1"});
    steps.push_back({"1"});
    runs.push_back({s.name, letters, alphabet, steps, true, AlphabetOutput(s.value ? s.value : 1)});
  }

  // Delimiter keys and literals answers: any "Y" in the upper-cased answer
  // quotes the codes.
  struct Delimited {
    std::string name;
    std::string key;
    std::string literals;
    bool quoted;
  };
  for (const Delimited& d : std::vector<Delimited>{
           {"CommaLiteralsYes", ",", "yes", true},
           {"CommaLiteralsY", ",", "y", true},
           {"CommaLiteralsOkay", ",", "okay", true},
           {"CommaLiteralsN", ",", "n", false},
           {"CommaLiteralsEmpty", ",", "", false},
           {"TabLiteralsN", std::string(kTab), "n", false},
           {"TabLiteralsYes", std::string(kTab), "Yes", true},
       }) {
    runs.push_back({d.name, std::string(kCountries), DelimitedInput(d.key),
                    FilesThen({{"d"}, Key(d.key), {d.literals}, {"3"}}), true,
                    DelimitedOutput(d.key, d.quoted)});
  }
  return runs;
}

// ---------------------------------------------------------------------------
// Whole runs, once under the terminal and once redirected: the same output.

class WholeRunTest : public ::testing::TestWithParam<std::tuple<std::string, Scenario>> {
 protected:
  void SetUp() override {
    dir_ = e2e::TempDir();
    e2e::WriteFile(dir_ + "/in.txt", scenario().input);
  }
  const std::string& binary() const { return std::get<0>(GetParam()); }
  const Scenario& scenario() const { return std::get<1>(GetParam()); }

  void ExpectOutput() {
    if (scenario().writes) {
      ASSERT_TRUE(Exists(dir_ + "/out.txt"));
      EXPECT_EQ(e2e::ReadFile(dir_ + "/out.txt"), scenario().output);
    } else {
      EXPECT_FALSE(Exists(dir_ + "/out.txt"));
    }
  }

  std::string dir_;
};

TEST_P(WholeRunTest, UnderTerminal) {
  TerminalSession s(SessionOptions{.binary = Installed(binary(), scenario().list), .cwd = dir_});
  ASSERT_TRUE(s.WaitForText(kInputPrompt, 5, 5)) << s.Screen();
  s.Type(TerminalKeys(scenario().steps));
  EXPECT_EQ(s.WaitExit(), 0) << s.Screen();
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorColumn(), 1);
  ExpectOutput();
}

TEST_P(WholeRunTest, Redirected) {
  e2e::RedirectedResult r =
      e2e::RunRedirected(Installed(binary(), scenario().list), AnswersFile(scenario().steps), dir_);
  EXPECT_EQ(r.status, 0) << r.out;
  ExpectOutput();
}

INSTANTIATE_TEST_SUITE_P(Dialogue, WholeRunTest,
                         ::testing::Combine(::testing::ValuesIn(e2e::Binaries()),
                                            ::testing::ValuesIn(Scenarios())),
                         [](const auto& param_info) {
                           return e2e::BinaryLabel(std::get<0>(param_info.param)) + "_" +
                                  std::get<1>(param_info.param).name;
                         });

// ---------------------------------------------------------------------------
// The screens, step by step.

class DialogueScreenTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { dir_ = e2e::TempDir(); }

  // Starts the program in the test's directory and waits for the first
  // question.
  std::unique_ptr<TerminalSession> Start(std::string_view list = kCountries) {
    auto s = std::make_unique<TerminalSession>(
        SessionOptions{.binary = Installed(GetParam(), list), .cwd = dir_});
    EXPECT_TRUE(s->WaitForText(kInputPrompt, 5, 5)) << s->Screen();
    return s;
  }

  // Types an answer, waits until it stands after its prompt, then Enter:
  // what the screen shows next is then surely the program's reply to it.
  static void Answer(TerminalSession& s, std::string_view text, int row, int column) {
    if (!text.empty()) {
      s.Type(text);
      EXPECT_TRUE(s.WaitForText(text, row, column)) << s.Screen();
    }
    s.Type(kEnter);
  }

  // Answers the input, output and format questions.
  static void AnswerFirstScreen(TerminalSession& s, std::string_view format) {
    Answer(s, "in.txt", 5, 20);
    ASSERT_TRUE(s.WaitForText(kOutputPrompt, 9, 5)) << s.Screen();
    Answer(s, "out.txt", 9, 20);
    ASSERT_TRUE(s.WaitForText(kFormatPrompt, 15, 5)) << s.Screen();
    Answer(s, format, 15, 44);
  }

  static void ExpectOrderlyEnd(TerminalSession& s) {
    EXPECT_EQ(s.WaitExit(), 0) << s.Screen();
    EXPECT_EQ(s.CursorRow(), 23);
    EXPECT_EQ(s.CursorColumn(), 1);
  }

  void WriteInput(std::string_view bytes) { e2e::WriteFile(dir_ + "/in.txt", bytes); }
  std::string Output() { return e2e::ReadFile(dir_ + "/out.txt"); }

  std::string dir_;
};

TEST_P(DialogueScreenTest, FixedRunShowsEachQuestionInItsPlace) {
  WriteInput(kFixedInput);
  auto s = Start();
  EXPECT_TRUE(s->WaitForText(kTitle, 1, 5)) << s->Screen();
  EXPECT_TRUE(s->WaitForCursor(5, 20)) << s->Screen();

  Answer(*s, "in.txt", 5, 20);
  ASSERT_TRUE(s->WaitForText(kOutputPrompt, 9, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 7), "");
  EXPECT_TRUE(s->WaitForCursor(9, 20)) << s->Screen();
  Answer(*s, "out.txt", 9, 20);
  ASSERT_TRUE(s->WaitForText(kFormatPrompt, 15, 5)) << s->Screen();
  EXPECT_TRUE(s->WaitForCursor(15, 44)) << s->Screen();
  Answer(*s, "F", 15, 44);

  // A cleared screen, the heading on row 1.
  ASSERT_TRUE(s->WaitForText(kStartPrompt, 3, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 1), kHeading);
  EXPECT_EQ(Shown(*s, 15), "");
  EXPECT_EQ(Shown(*s, 5), "");
  Answer(*s, "41", 3, 21);
  ASSERT_TRUE(s->WaitForText(kLengthPrompt, 5, 5)) << s->Screen();
  EXPECT_TRUE(s->WaitForCursor(5, 21)) << s->Screen();
  Answer(*s, "20", 5, 21);

  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Shown(*s, 3), "    Source:  in.txt");
  EXPECT_EQ(Shown(*s, 4), "    Target:  out.txt");
  EXPECT_EQ(Output(), kFixedOutput);
}

TEST_P(DialogueScreenTest, DelimitedRunWaitsForOneKeyAndAsksLiterals) {
  WriteInput(DelimitedInput(","));
  auto s = Start();
  AnswerFirstScreen(*s, "D");

  ASSERT_TRUE(s->WaitForText(kDelimiterPrompt, 3, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 1), kHeading);
  // The empty polls are printed at row 3, column 41 with a line end.
  EXPECT_TRUE(s->WaitForCursor(4, 1)) << s->CursorRow() << "," << s->CursorColumn();
  s->Type(",");
  ASSERT_TRUE(s->WaitForText(kLiteralsPrompt, 3, 55)) << s->Screen();
  EXPECT_EQ(s->Row(3).substr(0, 54), Indented(kDelimiterPrompt) + "," + std::string(13, ' '));
  EXPECT_TRUE(s->WaitForCursor(3, 69)) << s->Screen();
  Answer(*s, "y", 3, 69);

  ASSERT_TRUE(s->WaitForText(kFieldPrompt, 5, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 9), Indented("This value is the number of the field, counting from the"));
  EXPECT_EQ(Shown(*s, 10), Indented("left, that holds the country names."));
  EXPECT_TRUE(s->WaitForCursor(5, 41)) << s->Screen();
  Answer(*s, "3", 5, 41);

  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Output(), DelimitedOutput(",", true));
}

TEST_P(DialogueScreenTest, TabDelimiterShowsAsBlanksUpToColumn49) {
  WriteInput(DelimitedInput("\t"));
  auto s = Start();
  AnswerFirstScreen(*s, "D");
  ASSERT_TRUE(s->WaitForCursor(4, 1)) << s->Screen();
  s->Type(kTab);
  ASSERT_TRUE(s->WaitForText(kLiteralsPrompt, 3, 55)) << s->Screen();
  EXPECT_EQ(s->Row(3).substr(0, 54), Indented(kDelimiterPrompt) + std::string(14, ' '));
  Answer(*s, "", 3, 69);
  ASSERT_TRUE(s->WaitForText(kFieldPrompt, 5, 5)) << s->Screen();
  Answer(*s, "3", 5, 41);
  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Output(), DelimitedOutput("\t", false));
}

TEST_P(DialogueScreenTest, MissingInputReportedAtRow7EachTimeThenWiped) {
  WriteInput(kFixedInput);
  auto s = Start();
  const std::string message = Indented("nofile.txt does not exist");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Answer(*s, "nofile.txt", 5, 20);
    // The 40 blanks wipe the prompt and the answer; the question again.
    ASSERT_TRUE(s->WaitUntil([&] { return Shown(*s, 5) == Indented("Input File  :"); }))
        << s->Screen();
    EXPECT_EQ(Shown(*s, 7), message);
    EXPECT_EQ(s->Row(1).substr(0, 4 + kTitle.size()), Indented(kTitle));
    EXPECT_EQ(Shown(*s, 8), "");
    EXPECT_TRUE(s->WaitForCursor(5, 20)) << s->Screen();
  }
  Answer(*s, "in.txt", 5, 20);
  ASSERT_TRUE(s->WaitForText(kOutputPrompt, 9, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 7), "");
  EXPECT_EQ(Shown(*s, 5), Indented(std::string(kInputPrompt) + "in.txt"));
}

// The name and the message are two printed items, each placed by the fit
// rule: the message moves to the next row when it no longer fits, the name
// too when it is longer than the 76 columns from column 5.
TEST_P(DialogueScreenTest, LongMissingNamesWrapByTheFitRule) {
  struct Case {
    size_t length;
    std::vector<std::string> rows;  // rows 7, 8 and 9 after the message
  };
  auto name = [](size_t length) { return std::string(length - 4, 'n') + ".txt"; };
  for (const Case& c : {
           Case{61, {Indented(name(61)) + " does not exist", "", ""}},
           Case{62, {Indented(name(62)), " does not exist", ""}},
           Case{77, {"", name(77), " does not exist"}},
       }) {
    SCOPED_TRACE(c.length);
    auto s = Start();
    s->Type(name(c.length));
    s->Type(kEnter);
    ASSERT_TRUE(s->WaitUntil([&] {
      return Shown(*s, 7).ends_with("does not exist") || Shown(*s, 8).ends_with("does not exist") ||
             Shown(*s, 9).ends_with("does not exist");
    })) << s->Screen();
    EXPECT_EQ(Shown(*s, 7), c.rows[0]);
    EXPECT_EQ(Shown(*s, 8), c.rows[1]);
    EXPECT_EQ(Shown(*s, 9), c.rows[2]);
  }
}

TEST_P(DialogueScreenTest, EmptyFirstAnswerEndsWithNothingOpened) {
  auto s = Start();
  s->Type(kEnter);
  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Shown(*s, 5), Indented("Input File  :"));
  EXPECT_EQ(s->Row(1).substr(0, 4 + kTitle.size()), Indented(kTitle));
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// An answer holding neither letter is wiped, with whatever AskLine put
// below it, and the question comes again at row 15, column 5.
TEST_P(DialogueScreenTest, FormatAnswerWithNeitherLetterIsAskedAgainInPlace) {
  WriteInput(kEitherInput);
  auto s = Start();
  AnswerFirstScreen(*s, "xyz");
  ASSERT_TRUE(s->WaitUntil([&] { return Shown(*s, 15) == RightTrimmed(Indented(kFormatPrompt)); }))
      << s->Screen();
  EXPECT_TRUE(s->WaitForCursor(15, 44)) << s->Screen();

  // "Redo from start" and a prompt on row 18, then an answer choosing nothing.
  s->Type("a,b");
  s->Type(kEnter);
  ASSERT_TRUE(s->WaitForText(kFormatPrompt, 18, 1)) << s->Screen();
  EXPECT_EQ(Shown(*s, 17), "Redo from start");
  Answer(*s, "none", 18, 40);
  ASSERT_TRUE(s->WaitUntil([&] { return Shown(*s, 18).empty(); })) << s->Screen();
  EXPECT_EQ(Shown(*s, 15), RightTrimmed(Indented(kFormatPrompt)));
  for (int row = 16; row <= 24; ++row) EXPECT_EQ(Shown(*s, row), "") << row;
  EXPECT_EQ(Shown(*s, 9), Indented(std::string(kOutputPrompt) + "out.txt"));
  EXPECT_TRUE(s->WaitForCursor(15, 44)) << s->Screen();

  Answer(*s, "f", 15, 44);
  ASSERT_TRUE(s->WaitForText(kStartPrompt, 3, 5)) << s->Screen();
  Answer(*s, "13", 3, 21);
  ASSERT_TRUE(s->WaitForText(kLengthPrompt, 5, 5)) << s->Screen();
  Answer(*s, "6", 5, 21);
  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Output(), kAsFixed);
}

TEST_P(DialogueScreenTest, RejectedStartingByteStartsAPassBelowTheMessage) {
  WriteInput(std::string(kAlphabet) + "\r\n");
  auto s = Start(LetterList());
  AnswerFirstScreen(*s, "F");
  ASSERT_TRUE(s->WaitForText(kStartPrompt, 3, 5)) << s->Screen();
  Answer(*s, "abc", 3, 21);
  ASSERT_TRUE(s->WaitForText("The starting byte position must be > 0", 5, 5)) << s->Screen();
  ASSERT_TRUE(s->WaitForCursor(3, 21)) << s->Screen();
  EXPECT_EQ(Shown(*s, 6), kHeading);
  EXPECT_EQ(Shown(*s, 1), kHeading);

  // An accepted starting byte: 50 blanks take the message away.
  Answer(*s, "5", 3, 21);
  ASSERT_TRUE(s->WaitForText(kLengthPrompt, 5, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 5), RightTrimmed(Indented(kLengthPrompt)));
  Answer(*s, "1", 5, 21);
  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Output(), AlphabetOutput(5));
}

TEST_P(DialogueScreenTest, RejectedLengthAsksTheStartingByteAgain) {
  WriteInput(std::string(kAlphabet) + "\r\n");
  auto s = Start(LetterList());
  AnswerFirstScreen(*s, "F");
  ASSERT_TRUE(s->WaitForText(kStartPrompt, 3, 5)) << s->Screen();
  Answer(*s, "2", 3, 21);
  ASSERT_TRUE(s->WaitForText(kLengthPrompt, 5, 5)) << s->Screen();
  Answer(*s, "-5", 5, 21);
  ASSERT_TRUE(s->WaitForText("The length must be > 0", 5, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 6), kHeading);
  ASSERT_TRUE(s->WaitForCursor(3, 21)) << s->Screen();

  Answer(*s, "7", 3, 21);
  ASSERT_TRUE(s->WaitForText(kLengthPrompt, 5, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 5), RightTrimmed(Indented(kLengthPrompt)));
  Answer(*s, "1", 5, 21);
  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Output(), AlphabetOutput(7));
}

TEST_P(DialogueScreenTest, RejectedFieldNumberWaitsForTheDelimiterAgain) {
  WriteInput(DelimitedInput(";"));
  auto s = Start();
  AnswerFirstScreen(*s, "D");
  ASSERT_TRUE(s->WaitForCursor(4, 1)) << s->Screen();
  s->Type(",");
  ASSERT_TRUE(s->WaitForText(kLiteralsPrompt, 3, 55)) << s->Screen();
  Answer(*s, "yes", 3, 69);
  ASSERT_TRUE(s->WaitForText(kFieldPrompt, 5, 5)) << s->Screen();
  Answer(*s, "0", 5, 41);

  ASSERT_TRUE(s->WaitForText("The position must be > 0", 6, 5)) << s->Screen();
  EXPECT_EQ(Shown(*s, 7), kHeading);
  EXPECT_TRUE(s->WaitForCursor(4, 1)) << s->Screen();
  s->Type(";");
  ASSERT_TRUE(s->WaitForText(";", 3, 41)) << s->Screen();
  ASSERT_TRUE(s->WaitForCursor(3, 69)) << s->Screen();
  Answer(*s, "no", 3, 69);
  ASSERT_TRUE(s->WaitForCursor(5, 41)) << s->Screen();
  Answer(*s, "3", 5, 41);
  ExpectOrderlyEnd(*s);
  EXPECT_EQ(Output(), DelimitedOutput(";", false));
}

// A starting byte beyond the 16-bit range is the run-time error "Overflow".
TEST_P(DialogueScreenTest, SixDigitStartingByteIsOverflow) {
  WriteInput(kFixedInput);
  auto s = Start();
  AnswerFirstScreen(*s, "F");
  ASSERT_TRUE(s->WaitForText(kStartPrompt, 3, 5)) << s->Screen();
  Answer(*s, "123456", 3, 21);
  ASSERT_TRUE(s->WaitForText("Overflow in module QUELVAR  at address ", 5, 1)) << s->Screen();
  ASSERT_TRUE(s->WaitForText("Press any key to return to system")) << s->Screen();
  // The report empties the keyboard before it waits: press until it ends.
  int status = -1;
  for (int i = 0; i < 100 && status == -1; ++i) {
    s->Type(" ");
    status = s->WaitExit(100ms);
  }
  EXPECT_EQ(status, 255);
  EXPECT_FALSE(Exists(dir_ + "/out.txt"));

  e2e::RedirectedResult r =
      e2e::RunRedirected(Installed(GetParam(), kCountries), "in.txt\nout.txt\nF\n123456\n", dir_);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Overflow in module QUELVAR  at address "), std::string::npos) << r.out;
}

// The sessions of the README, on the shipped sample lists and the shipped
// country list: the labels they give are shipped beside them.
TEST_P(DialogueScreenTest, ExampleSessionsGiveTheShippedLabels) {
  const std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
  for (const char* name : {"customers.txt", "customers.csv"}) {
    std::filesystem::copy_file(examples / name, std::filesystem::path(dir_) / name);
  }
  struct Session {
    std::string answers;
    std::string labels;
  };
  for (const Session& session : {
           Session{"customers.txt\nlabels.txt\nF\n41\n20\n", "labels.txt"},
           Session{"customers.csv\nlabels.csv\nD\n,Y\n3\n", "labels.csv"},
       }) {
    SCOPED_TRACE(session.labels);
    e2e::RedirectedResult r = e2e::RunRedirected(GetParam(), session.answers, dir_);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(e2e::ReadFile(dir_ + "/" + session.labels),
              e2e::ReadFile(examples / "expected" / session.labels));
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, DialogueScreenTest, ::testing::ValuesIn(e2e::Binaries()),
                         [](const auto& param_info) { return e2e::BinaryLabel(param_info.param); });

}  // namespace

namespace {

// Answers typed before the program sets raw mode went through the
// terminal's line discipline, which turned each Enter into LF: they still
// end their answers, and the run goes through.
TEST(DialogueTypedAhead, EnterTypedBeforeTheFirstScreenEndsTheAnswer) {
  for (const std::string& binary : e2e::Binaries()) {
    SCOPED_TRACE(binary);
    SessionOptions o{.binary = Installed(binary, kCountries),
                     .typed_ahead = "in.txt\rout.txt\rF\r41\r20\r"};
    o.cwd = e2e::TempDir();
    e2e::WriteFile(o.cwd + "/in.txt", FixedRecord("Marie", "Lyon", "France") + "\r\n");
    TerminalSession s(o);
    EXPECT_EQ(s.WaitExit(), 0) << s.Screen();
    EXPECT_EQ(e2e::ReadFile(o.cwd + "/out.txt"),
              FixedRecord("Marie", "Lyon", "France") + "  250FRA\r\n");
    EXPECT_EQ(s.SettingsNow(), s.SettingsBefore());
  }
}

// Once the program reads the keys itself, Ctrl+J (LF) does nothing in an
// answer, however soon after the first screen it is typed.
TEST(DialogueTypedAhead, CtrlJTypedLaterIsIgnored) {
  for (const std::string& binary : e2e::Binaries()) {
    SCOPED_TRACE(binary);
    TerminalSession s({.binary = Installed(binary, kCountries)});
    ASSERT_TRUE(s.WaitForText(kInputPrompt, 5, 5)) << s.Screen();
    s.Type("ab\ncd\n");
    ASSERT_TRUE(s.WaitForText(std::string(kInputPrompt) + "abcd", 5, 5)) << s.Screen();
    s.Type("\n");
    EXPECT_FALSE(s.WaitForText("does not exist", 7, 0, 300ms)) << s.Screen();
    EXPECT_EQ(s.CursorRow(), 5);
    s.Type(kEnter);
    EXPECT_TRUE(s.WaitForText("abcd does not exist", 7)) << s.Screen();
  }
}

}  // namespace
