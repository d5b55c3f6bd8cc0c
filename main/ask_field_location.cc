// The second dialogue screen: the country field's place in a record.
#include "main/ask_field_location.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/number.h"
#include "console/text.h"
#include "main/program_state.h"
#include "main/run_sequence.h"

namespace {

// Asks at row, column 5; a blank answer ends the run, else its number.
int16_t AskNumber(int row, std::string_view prompt) {
  std::string& answer = gProgram.OperatorAnswer;
  MoveCursor(row, 5);
  answer = AskLine(prompt);
  if (TrimLeft(answer).empty()) FinishRun();
  return RoundToInteger(ParseNumber(answer));
}

// One pass of the fixed branch; false when a number was rejected.
bool AskFixedPass(RunSettings& settings) {
  settings.FieldStart = AskNumber(3, "Starting Byte:  ");
  if (settings.FieldStart <= 0) {
    MoveCursor(5, 5);
    PrintLine("The starting byte position must be > 0");
    return false;
  }
  MoveCursor(5, 5);
  PrintLine(Blanks(50));
  settings.FieldLength = AskNumber(5, "Length       :  ");
  if (settings.FieldLength <= 0) {
    MoveCursor(5, 5);
    PrintLine("The length must be > 0");
    return false;
  }
  return true;
}

// One pass of the delimited branch; false when the field number was
// rejected.
bool AskDelimitedPass(RunSettings& settings) {
  std::string& answer = gProgram.OperatorAnswer;
  MoveCursor(3, 5);
  PrintLine("What is the field delimiter:        ");
  // The first key is the answer, no Enter; each poll is shown where the key
  // will stand, so the cursor waits at the start of row 4.
  answer.clear();
  do {
    answer = PollKeyWaiting();
    MoveCursor(3, 41);
    PrintLine(answer);
  } while (answer.empty());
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
  if (settings.FieldNumber <= 0) {
    MoveCursor(6, 5);
    PrintLine("The position must be > 0");
    return false;
  }
  return true;
}

}  // namespace

void AskFieldLocation() {
  RunSettings& settings = gProgram.Settings;
  for (;;) {
    // At the cursor: row 1 on the cleared screen, else the row below the
    // message that began this pass.
    PrintLine("Country Field Location");
    bool done = settings.SourceFormat == "F" ? AskFixedPass(settings)
                                             : AskDelimitedPass(settings);
    if (done) return;
  }
}
