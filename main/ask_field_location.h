// The second dialogue screen: where the country name stands in a record.
#pragma once

// Asks, by gProgram.Settings.SourceFormat, for the starting byte and length
// of the country field ("F") or for its delimiter key, the literals answer
// and the field number (anything else), and leaves them in
// gProgram.Settings, each number greater than 0. A number not greater than
// 0 gets its message and the branch's questions again from the start, under
// a heading printed wherever the message left the cursor. An empty or blank
// answer, or the blank key as delimiter, ends the run through FinishRun; a
// number beyond -32768 to 32767 raises error 6.
void AskFieldLocation();
