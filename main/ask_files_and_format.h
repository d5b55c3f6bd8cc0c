// The first dialogue screen: the input file, which must exist, the output
// file and the record format.
#pragma once

// Asks for the input file until one is found, then for the output file and
// the format, and leaves InputPath, OutputPath and SourceFormat ("F" or
// "D") in gProgram.Settings. An empty or blank answer to any of the three
// questions ends the run through FinishRun. A format answer holding neither
// letter is wiped and the format asked again at the same place.
void AskFilesAndFormat();
