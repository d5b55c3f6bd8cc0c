// The second dialogue screen: the country field's place in a record.
#include "main/ask_field_location.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/number.h"
#include "console/text.h"
#include "main/finish_run.h"
#include "main/program_state.h"

namespace {

// Asks at row, column 5; a blank answer ends the run, else its number.
int16_t AskNumber(int row, std::string_view prompt) {
  std::string& answer = gProgram.OperatorAnswer;
  MoveCursor(row, 5);
  answer = AskLine(prompt);
  if (TrimLeft(answer).empty()) FinishRun();
  return RoundToInteger(ParseNumber(answer));
}

// True when `value` is greater than 0; else `message` at row, column 5.
bool Accepted(int16_t value, int row, std::string_view message) {
  if (value > 0) return true;
  MoveCursor(row, 5);
  PrintLine(message);
  return false;
}

// One pass of the fixed branch; false when a number was rejected.
bool AskFixedPass(RunSettings& settings) {
  settings.FieldStart = AskNumber(3, "Starting Byte:  ");
  if (!Accepted(settings.FieldStart, 5, "The starting byte position must be > 0")) {
    return false;
  }
  MoveCursor(5, 5);
  PrintLine(Blanks(50));
  settings.FieldLength = AskNumber(5, "Length       :  ");
  return Accepted(settings.FieldLength, 5, "The length must be > 0");
}

// One pass of the delimited branch; false when the field number was
// rejected.
bool AskDelimitedPass(RunSettings& settings) {
  std::string& answer = gProgram.OperatorAnswer;
  MoveCursor(3, 5);
  PrintLine("What is the field delimiter:        ");
  // The first key is the answer, no Enter; the cursor waits at the start of
  // row 4. An empty poll is not printed: its line end would change nothing
  // on the screen but add an empty line per poll to a redirected output.
  answer.clear();
  do {
    answer = PollKeyWaiting();
  } while (answer.empty());
  MoveCursor(3, 41);
  PrintLine(answer);
  if (TrimLeft(answer).empty()) FinishRun();
  settings.FieldDelimiter = TrimLeft(TrimRight(answer));

  // Each pass's answer decides for itself: a "Y" of a rejected pass does not
  // outlive a later "N".
  settings.UseLiterals = 0;
  MoveCursor(3, 55);
  answer = UpperCase(AskLine("Use Literals? "));
  if (FindText(answer, "Y") > 0) settings.UseLiterals = 1;

  MoveCursor(9, 5);
  PrintLine("This value is the number of the field, counting from the");
  MoveCursor(10, 5);
  PrintLine("left, that holds the country names.");

  settings.FieldNumber = AskNumber(5, "What field holds the country name:  ");
  return Accepted(settings.FieldNumber, 6, "The position must be > 0");
}

}  // namespace

void AskFieldLocation() {
  RunSettings& settings = gProgram.Settings;
  for (;;) {
    // At the cursor: row 1 on the cleared screen, else the row below the
    // message that began this pass.
    PrintLine("Country Field Location");
    bool done = settings.SourceFormat == "F" ? AskFixedPass(settings) : AskDelimitedPass(settings);
    if (done) return;
  }
}
