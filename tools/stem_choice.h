// Choosing the shipped country list: from the hand-kept source (places,
// judgement entries, abbreviations, names left out on purpose) and the name
// corpus, the entries that give the corpus names their own country's codes
// (whole names and guards for the shipped list; the fewest stems for a list
// of 400 entries or fewer), in an order in which no entry gives a name
// another country's codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/list_source.h"
#include "tools/name_corpus.h"

// The hand-kept source is a list source (list_source.h) with these
// sections, in any order:
//   [places]         entries that come first, longer names first;
//   [countries]      entries that the choice must keep (older names, forms
//                    that the corpus lacks);
//   [frequent]       entries naming countries (by their codes) whose names
//                    that the list before stems coded come before the
//                    others' when the room is short; they are no lines;
//   [abbreviations]  entries that come last, longer names first;
//   [stop words]     words without codes (CountrySource::stop_words) that no
//                    stem may stand in nor be: common words and parts of
//                    place names;
//   [left out]       corpus names, with their country's codes, that must get
//                    no codes at all: no entry may stand in them.
// Every other entry line is a fault.
// The names the list must code: every English name of the corpus (CLDR's,
// and iso-codes' names and common names; official names only as the room
// allows), and every name that a hand entry or an abbreviation stands in
// and that is not its own country's, which must be decided before it. Then,
// as the room allows, in this order: the corpus names that the list before
// stems coded right (the frequent countries' first), that list's own names,
// the CLDR names and envelope forms, the other iso-codes names.
struct StemChoiceOptions {
  int max_entries = 395;  // room for five names of the user's own
  // Whole names and guards instead of stems (ChooseWholeNameList); the
  // towns of the corpus give the guards and the clashes.
  bool whole_names = false;
  // Whole names: only the towns whose index in the corpus is even give
  // guards, so that the odd ones measure what a list sees of towns it was
  // not made from.
  bool guards_from_even_towns = false;
  // The list before stems (its lines, code page 850, header first); empty
  // for none.
  std::vector<std::string> previous_lines;
};

// The options of the shipped list: whole names and guards, with room for
// users' own lines below the table's 32,767.
inline StemChoiceOptions ShippedListOptions() {
  StemChoiceOptions options;
  options.whole_names = true;
  options.max_entries = 16000;
  return options;
}

// One entry of the chosen list and why it is there, for the report.
struct ChosenEntry {
  std::string name;  // code page 850, as written in the list
  std::string stem;  // as QUELVAR compares it
  std::string alpha2;
  std::string origin;  // "place", "country", "abbreviation" or "stem"
  int layer = 0;       // 0 places, then the order the names demand
  int names = 0;       // corpus names it gives their codes first
};

struct StemChoice {
  std::vector<std::string> lines;  // the list, code page 850, header first
  std::vector<ChosenEntry> entries;
  // Whole names: the fields of towns the order cannot code right ("Town,
  // Country" and "Town, State, USA"), each with the entry that clashes, and
  // the corpus names left without an entry of their own, each with why
  // (UTF-8).
  std::vector<std::string> clashes;
  std::vector<std::string> left_out;
  // Whole names: of the towns (those that could give guards, and those that
  // gave none: `options.guards_from_even_towns`), how many get another
  // country's codes alone, and how many with a name of their country.
  struct TownFigures {
    int towns = 0, alone_wrong = 0, with_country_wrong = 0;
  };
  TownFigures guarded, held_out;
};

// Chooses the list. Stems are substrings of the corpus names of five letters
// or more (shorter only as a whole name) that start a word (and, going on
// into the next, a word of four letters or more), standing in the names of
// fewer than three countries unless a whole name, in no stop word, and (but
// for a whole name the list must code) in no subdivision's own name of
// another country; where it ends inside a word, six letters are preferred
// to five. The greedy cover takes the stem that codes the most, placed after
// the entries that decide the other countries' names it stands in; stems
// that later entries of their country make redundant are dropped, and the
// choice runs again with the lines they free.
// Returns false with one UTF-8 message per fault in `errors`: faults of the
// source, codes that no corpus country has, an entry that would give a
// corpus name or a subdivision another country's codes, a name the list
// must code that it would not, and the faults MakeCountryList refuses.
//
// With `options.whole_names` the list is chosen otherwise
// (ChooseWholeNameList): every corpus name is an entry of its own, of five
// letters or more unless a name the list must code or a frequent country's;
// no entry stands in a stop word or a left-out name. Guards, the names of
// towns and subdivisions of one country that hold another country's entry,
// come with their own country's codes before it, unless the guard would
// itself stand in another country's town, subdivision or name. The order is
// a topological one of "must come before" (a text's own entry, or its
// guard, before every entry of another country that stands in it; "Town,
// Country" fields only where no cycle forbids it), the guards and places
// first, then the frequent countries' names and what must precede them,
// then the rest, longer names first.
bool ChooseCountryList(std::string_view hand_source, const NameCorpus& corpus,
                       const StemChoiceOptions& options, StemChoice& choice,
                       std::vector<std::string>& errors);

// The text of the town clashes file (kTownClashesFile) for `choice`.
std::string TownClashesText(const StemChoice& choice);

// The whole-name choice that ChooseCountryList makes with
// `options.whole_names`.
bool ChooseWholeNameList(std::string_view hand_source, const NameCorpus& corpus,
                         const StemChoiceOptions& options, StemChoice& choice,
                         std::vector<std::string>& errors);
