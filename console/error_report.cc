// The message table and the report line of a run-time error.
#include "console/error_report.h"

namespace {

struct Message {
  int number;
  std::string_view text;
};

// Searched from the top by number, so the order is free, but a number entered twice would give its
// first text.
constexpr Message kMessages[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

// The module field is eight characters wide and ends in a blank.
constexpr std::string_view kModuleField = "QUELVAR ";

void AppendHex4(std::string& out, uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Takes the highest digit first and keeps leading zeros: 0x0198 gives 0, 1, 9, 8. The shift must
  // be signed, as the loop ends when it reaches -4.
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

std::string_view ErrorMessage(int number) {
  for (const Message& m : kMessages) {
    // The view refers to a string literal, so it stays valid after the call.
    if (m.number == number) return m.text;
  }
  return "Unprintable error";
}

std::string ReportLine(const RunError& error) {
  std::string line(ErrorMessage(error.number));
  line += " in module ";
  // The field's own blank and the one that starts " at address " together make the two blanks in
  // the line.
  line += kModuleField;
  line += " at address ";
  AppendHex4(line, error.segment);
  line += ':';
  AppendHex4(line, error.offset);
  return line;
}
