// Choosing the shipped country list: from the hand-kept source (places,
// judgement entries, abbreviations, names left out on purpose) and the name
// corpus, the fewest stems that give the corpus names their own country's
// codes, in an order in which no stem gives a name another country's codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "countries/list_source.h"
#include "countries/name_corpus.h"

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
  // The list before stems (its lines, code page 850, header first); empty
  // for none.
  std::vector<std::string> previous_lines;
};

// One entry of the chosen list and why it is there, for the report.
struct ChosenEntry {
  std::string name;   // code page 850, as written in the list
  std::string stem;   // as QUELVAR compares it
  std::string alpha2;
  std::string origin;  // "place", "country", "abbreviation" or "stem"
  int layer = 0;       // 0 places, then the order the names demand
  int names = 0;       // corpus names it gives their codes first
};

struct StemChoice {
  std::vector<std::string> lines;  // the list, code page 850, header first
  std::vector<ChosenEntry> entries;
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
bool ChooseCountryList(std::string_view hand_source, const NameCorpus& corpus,
                       const StemChoiceOptions& options, StemChoice& choice,
                       std::vector<std::string>& errors);
