// The first dialogue screen: input file, output file and record format.
#include "main/ask_files_and_format.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/text.h"
#include "main/finish_run.h"
#include "main/program_state.h"
#include "util/file_exists.h"

namespace {

constexpr int kColumns = 80;
constexpr int kLastScrollRow = 24;
constexpr int kFormatRow = 15;
constexpr int kPromptColumn = 5;
constexpr std::string_view kFormatPrompt = "Source format? <F>ixed or <D>elimited: ";

// Wipes a format answer that chose nothing, with anything AskLine left below
// it (a wrapped answer, "Redo from start" and the prompts after it): the
// rest of the format row and every row under it. Nothing else stands there.
void WipeFormatAnswer() {
  MoveCursor(kFormatRow, kPromptColumn);
  PrintText(Blanks(kColumns - kPromptColumn + 1));
  MoveCursor(kFormatRow + 1, 1);
  PrintText(Blanks((kLastScrollRow - kFormatRow) * kColumns));
}

}  // namespace

void AskFilesAndFormat() {
  RunSettings& settings = gProgram.Settings;

  for (;;) {
    MoveCursor(1, 5);
    PrintLine(gProgram.TitleLine);
    MoveCursor(5, 5);
    settings.InputPath = AskLine("Input File  :  ");
    if (TrimLeft(settings.InputPath).empty()) FinishRun();
    if (FileExists(settings.InputPath) != 0) break;
    MoveCursor(7, 5);
    PrintText(settings.InputPath);
    PrintLine(" does not exist");
    MoveCursor(5, 5);
    PrintLine(Blanks(40));
  }
  MoveCursor(7, 5);
  PrintLine(Blanks(70));

  MoveCursor(9, 5);
  settings.OutputPath = AskLine("Output File :  ");
  if (TrimLeft(settings.OutputPath).empty()) FinishRun();

  std::string& answer = gProgram.OperatorAnswer;
  for (;;) {
    MoveCursor(kFormatRow, kPromptColumn);
    answer = AskLine(kFormatPrompt);
    answer = TrimLeft(TrimRight(UpperCase(answer)));
    if (answer.empty()) FinishRun();
    if (FindText(answer, "F") > 0) settings.SourceFormat = "F";
    // Tested whatever the first test found: "D" wins when both occur.
    if (FindText(answer, "D") > 0) settings.SourceFormat = "D";
    if (!settings.SourceFormat.empty()) return;
    WipeFormatAnswer();
  }
}
