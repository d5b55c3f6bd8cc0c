// The console: the program's screen, keyboard and standard streams, and the
// one place where every way out of a run is turned into its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Sets up the console and runs `body`, then ends the run for whatever way it
// left: NormalEnd (EndRun) gives 0; BreakEnd the break ending and 0;
// RunError the run-time error report and 255; SignalEnd 128 + the signal.
// Every way out closes all channels and restores the terminal; under a
// terminal the screen is then cleared from the cursor down (a signal end
// first puts the cursor at row 23, column 1, unless the report's pause line
// shows). With standard output redirected, the report line also goes to
// standard error, unless that is the same file. A terminal too small for
// the screen gives a message on standard error and 1 before `body` runs,
// and nothing is drawn. Once the status is decided, the signals the run
// handles are held until the process has exited, so that none arriving in
// that moment changes it.
int RunProgram(void (*body)());

// Screen operations on the program's screen.
void ClearScreen();
// Error 5 outside row 1 to 24 (25 while the function-key line is hidden)
// and column 1 to 80.
void MoveCursor(int row, int column);
void PrintText(std::string_view text);
void PrintLine(std::string_view text);
void PrintNumberLine(int32_t number);
// The record loop's counter, shown after MoveCursor(row, column). On the
// screen PrintText(label) and PrintNumberLine(number), the number's text
// counted up in place when the number is a little more than the last. In
// the stream, where each line would stay, only the line of number 1 and of
// every 10,000th number is written at once; any other is written by the
// run's ending if it is the last one shown, before anything else the
// ending writes.
void PrintCounterLine(int row, int column, std::string_view label, int32_t number);

// The orderly end: throws NormalEnd; RunProgram closes the channels,
// restores the terminal and returns 0. Nothing is printed.
[[noreturn]] void EndRun();

// Writes the prompt, lets the operator edit an answer, and returns its one
// item ("Redo from start" and the prompt again while the answer holds more
// than one). Ctrl+C or Ctrl+Break: the break ending. With redirected
// standard input one line is one answer; error 62 when the input runs out.
std::string AskLine(std::string_view prompt);

// The record loop's poll: the oldest waiting key, or "" at once; it never
// waits. On a terminal it looks at the terminal at most every few
// milliseconds. With redirected standard input the next byte, "" when none
// has arrived (a pipe still open) or the input is exhausted.
// A pending SIGTERM, SIGHUP or SIGQUIT throws SignalEnd here.
std::string PollKey();

// The poll of a loop that waits for one key: may wait a little for a key
// before it gives "". With redirected standard input at its end, error 62.
std::string PollKeyWaiting();
