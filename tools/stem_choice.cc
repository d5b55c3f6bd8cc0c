// Choosing the entries of a country list: a greedy cover of the corpus names
// by substrings of them, each placed after the entries that must decide the
// other countries' names it stands in (small lists); or every name whole,
// with guards, in a topological order of what must come before what (the
// shipped list).
#include "tools/stem_choice.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <queue>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "console/cp850.h"
#include "console/text.h"
#include "countries/normalize.h"

namespace {

constexpr std::string_view kFrequentSection = "frequent";
constexpr size_t kMinStem = 5;  // shorter only as a whole name
// A stem that ends inside a word holds this many letters of it: five are
// too often the start of a word or a place of another country (MARIA,
// MARIN, MENOR, GRENA, ZEALA).
constexpr size_t kMinCutStem = 6;
// A stem over several words starts with a word of this many letters, not
// with OF, THE, DE or DER, which begin names of many kinds.
constexpr size_t kMinFirstWord = 4;
constexpr int kUndecided = INT_MAX;
constexpr int kMaxRounds = 8;
constexpr int kMaxWidenings = 3;
constexpr size_t kMaxCountriesOfStem = 3;

// Weights of a name for the cover: the names the list must code come first,
// whatever the rest; CLDR names and envelope forms, which the figures
// measure, before the official names; a subdivision only to break ties.
constexpr int64_t kMandatory = 1'000'000'000;
// Coded right by the list before stems: of a frequent country, of another.
constexpr int64_t kPreviousFrequent = 10'000'000;
constexpr int64_t kPrevious = 100'000;
constexpr int64_t kPreviousEntry = 1000;  // a name that list held
constexpr int64_t kMeasured = 100;
constexpr int64_t kOfficial = 40;
constexpr int64_t kSubdivision = 1;

// A text a record field may hold: a corpus name or a subdivision line, as
// QUELVAR compares it.
struct Target {
  std::string field;
  std::vector<int> ok;  // the countries whose codes are right for it
  int64_t weight = 0;
  bool mandatory = false;
  bool needed = false;  // a mandatory name waits for it
  bool never = false;   // left out: no entry may stand in it
  bool name = false;    // a corpus name (not a subdivision)
  std::string shown;    // UTF-8, for messages
  // The upper-case code page 850 text with its punctuation and blanks, and
  // for each byte of `field` the byte of `upper` it comes from.
  std::string upper;
  std::vector<uint16_t> from;
  int first_layer = kUndecided;
};

struct Candidate {
  std::string stem;
  int country = 0;
  int origin = 0;  // a target of the country holding it, and where
  size_t at = 0;
  bool whole = false;
  bool generic = false;  // never taken
  bool cut = false;      // ends inside a word
  bool Short() const { return cut && stem.size() < kMinCutStem; }
  std::vector<int> targets;  // every target holding the stem
};

struct Entry {
  std::string name;  // code page 850, as the list writes it
  std::string stem;
  int country = 0;
  int layer = 0;
  std::string origin;
  int source_line = 0;
  int order = 0;  // when it was taken
};

template <typename T>
bool Contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Each of `from` that `to` does not hold yet, appended to it in order.
void AddNew(std::vector<int>& to, const std::vector<int>& from) {
  for (int x : from) {
    if (!Contains(to, x)) to.push_back(x);
  }
}

// A stem holds letters, apostrophes and commas ("CONGO, DEM" in "Congo,
// Dem. Rep."), and begins and ends with a letter; a word holds no comma.
bool StemByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '\'' || c == ',';
}
bool WordByte(unsigned char c) { return (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '\''; }
bool Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || c >= 0x80; }

class Chooser {
 public:
  using Key = std::pair<int, std::string>;  // (subdivision?, field)

  Chooser(const NameCorpus& corpus, const StemChoiceOptions& options, const std::set<Key>& needed,
          std::vector<std::string>& errors)
      : corpus_(corpus), options_(options), needed_(needed), errors_(errors) {}

  bool Run(const CountrySource& source, StemChoice& choice);

  // The names that stood in the way of a name the list must code: those in
  // the best stem of each such name left without codes.
  std::set<Key> Blockers() const;

 private:
  void AddTarget(int country, std::string_view utf8, int64_t weight, bool mandatory, bool name,
                 const std::vector<int>& also_ok);
  void BuildTargets();
  bool TakeHandEntries(const CountrySource& source);
  void MarkPrevious();
  void BuildCandidates();
  bool Admissible(const Candidate& c, int& layer, int& blocker) const;
  int64_t Gain(const Candidate& c) const;
  void Decide(const std::string& stem, int country, int layer);
  void Greedy();
  bool AdmitHand();
  void DropRedundantStems(std::vector<Entry>& all) const;
  bool Finish(const std::string& header, StemChoice& choice);
  int CountryOfEntry(const SourceEntry& e, bool& good);
  std::string Describe(const Target& t) const;

  const NameCorpus& corpus_;
  const StemChoiceOptions& options_;
  const std::set<Key>& needed_;
  std::vector<std::string>& errors_;
  std::vector<Target> targets_;
  std::map<std::pair<int, std::string>, int> target_of_;  // (subdivision?, field) -> target
  std::vector<Candidate> candidates_;
  std::vector<Entry> middle_, last_, pending_;
  std::vector<std::string> left_out_;  // stems
  std::vector<std::string> stops_;     // stop words, as QUELVAR compares them
  // The subdivisions' own names (the towns many of them are named after),
  // as QUELVAR compares them, with the countries whose codes are right.
  std::vector<std::pair<std::string, std::vector<int>>> towns_;
  std::vector<bool> place_country_;
  std::vector<bool> frequent_;             // by country: named by many addresses
  std::vector<std::vector<int>> watch_;    // by target: candidates waiting for it
  std::vector<std::vector<int>> holders_;  // by target: its countries' candidates in it
};

std::string Chooser::Describe(const Target& t) const {
  std::string text = "\"" + t.shown + "\" (";
  for (size_t i = 0; i < t.ok.size(); ++i) {
    if (i > 0) text += " ";
    text += corpus_.countries[t.ok[i]].alpha2;
  }
  return text + ")";
}

void Chooser::AddTarget(int country, std::string_view utf8, int64_t weight, bool mandatory,
                        bool name, const std::vector<int>& also_ok) {
  const std::string cp850 = CorpusNameInCp850(utf8);
  const std::string field = NormalizeCountryName(cp850, RecordTranslation);
  if (field.empty()) return;
  const auto key = std::make_pair(name ? 0 : 1, field);
  auto it = target_of_.find(key);
  if (it == target_of_.end()) {
    Target t;
    t.field = field;
    t.name = name;
    t.shown = std::string(utf8);
    // The byte map: every byte but the quote normalises on its own.
    t.upper = UpperCase(cp850);
    for (size_t i = 0; i < cp850.size(); ++i) {
      const std::string one = NormalizeCountryName(cp850.substr(i, 1), RecordTranslation);
      if (!one.empty()) t.from.push_back(static_cast<uint16_t>(i));
    }
    it = target_of_.emplace(key, static_cast<int>(targets_.size())).first;
    targets_.push_back(std::move(t));
  }
  Target& t = targets_[it->second];
  if (!Contains(t.ok, country)) t.ok.push_back(country);
  for (int other : also_ok) {
    if (!Contains(t.ok, other)) t.ok.push_back(other);
  }
  t.weight = std::max(t.weight, weight);
  t.mandatory = t.mandatory || mandatory;
}

void Chooser::BuildTargets() {
  for (const CorpusName& n : corpus_.names) {
    // Official names are written rarely; those that hold no other name of
    // their country are hand entries.
    const bool english = n.lang == "en" && n.kind != "envelope" &&
                         n.source.find("official_name") == std::string::npos;
    const int64_t weight = n.kind == "iso" ? kOfficial : kMeasured;
    AddTarget(corpus_.CountryOf(n.alpha2), n.name, weight, english, true, {});
  }
  for (const CorpusSubdivision& s : corpus_.subdivisions) {
    std::vector<int> also;
    for (const std::string& alpha2 : s.also) also.push_back(corpus_.CountryOf(alpha2));
    AddTarget(corpus_.CountryOf(s.alpha2), s.text, kSubdivision, false, false, also);
    const size_t comma = s.text.rfind(", ");
    if (comma == std::string::npos) continue;
    std::string town =
        NormalizeCountryName(CorpusNameInCp850(s.text.substr(0, comma)), RecordTranslation);
    also.push_back(corpus_.CountryOf(s.alpha2));
    if (!town.empty()) towns_.emplace_back(std::move(town), std::move(also));
  }
  watch_.resize(targets_.size());
}

int Chooser::CountryOfEntry(const SourceEntry& e, bool& good) {
  const int country = corpus_.CountryOfCodes(e.numeric, e.alpha);
  if (country < 0) {
    errors_.push_back(std::to_string(e.line) + ": no country of the corpus has the codes " +
                      e.numeric + " " + e.alpha);
    good = false;
  }
  return country;
}

bool Chooser::TakeHandEntries(const CountrySource& source) {
  bool good = true;
  std::vector<Entry>* lists[] = {&pending_, &pending_, &last_};
  for (const SourceEntry& e : source.entries) {
    const int country = CountryOfEntry(e, good);
    if (country < 0) continue;
    Entry entry{
        e.name, NormalizeCountryName(e.name, TableTranslation), country, 0, e.section, e.line, 0};
    if (e.section == "places") {
      entry.origin = "place";
      lists[0]->push_back(entry);
    } else if (e.section == "countries") {
      entry.origin = "country";
      lists[1]->push_back(entry);
    } else if (e.section == "abbreviations") {
      entry.origin = "abbreviation";
      entry.layer = kUndecided;
      lists[2]->push_back(entry);
    } else if (e.section == kFrequentSection) {
      continue;
    } else if (e.section == "left out") {
      left_out_.push_back(entry.stem);
      const auto it = target_of_.find({0, entry.stem});
      if (it == target_of_.end() || !Contains(targets_[it->second].ok, country)) {
        errors_.push_back(std::to_string(e.line) + ": \"" + Cp850ToUtf8(e.name) +
                          "\" is no corpus name of " + corpus_.countries[country].alpha2);
        good = false;
      }
    } else {
      errors_.push_back(std::to_string(e.line) + ": an entry of the unknown section [" + e.section +
                        "]");
      good = false;
    }
  }
  for (const StopWord& w : source.stop_words) {
    std::string stop = NormalizeCountryName(w.text, TableTranslation);
    if (stop.empty()) {
      errors_.push_back(std::to_string(w.line) + ": the stop word \"" + Cp850ToUtf8(w.text) +
                        "\" holds no letter");
      good = false;
    } else {
      stops_.push_back(std::move(stop));
    }
  }
  for (Target& t : targets_) {
    if (t.name && Contains(left_out_, t.field)) {
      t.never = true;
      t.mandatory = false;
    }
  }
  const auto longer = [](const Entry& a, const Entry& b) { return a.stem.size() > b.stem.size(); };
  std::stable_sort(last_.begin(), last_.end(), longer);
  place_country_.assign(corpus_.countries.size(), false);
  for (const Entry& p : pending_) {
    if (p.origin == "place") place_country_[p.country] = true;
  }

  // What the kept entries and the abbreviations stand in must be decided
  // before them.
  for (const std::vector<Entry>* list : {&pending_, &last_}) {
    for (const Entry& e : *list) {
      for (Target& t : targets_) {
        if (!Contains(t.ok, e.country) && t.field.find(e.stem) != std::string::npos) {
          if (t.never) {
            errors_.push_back(std::to_string(e.source_line) + ": \"" + Cp850ToUtf8(e.name) +
                              "\" stands in " + Describe(t) + ", which is left out");
            good = false;
          }
          t.mandatory = true;
        }
      }
    }
  }
  return good;
}

void Chooser::MarkPrevious() {
  if (options_.previous_lines.size() < 2) return;
  CountryTable table;
  std::vector<int> country;
  for (size_t i = 1; i < options_.previous_lines.size() && i <= kMaxCountryEntries; ++i) {
    const std::string& line = options_.previous_lines[i];
    const size_t bar1 = line.find('|');
    const size_t bar2 = line.find('|', bar1 + 1);
    if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
    ++table.EntryCount;
    table.CountryName[table.EntryCount] = line.substr(0, bar1);
    country.push_back(
        corpus_.CountryOfCodes(line.substr(bar1 + 1, bar2 - bar1 - 1), line.substr(bar2 + 1)));
  }
  std::vector<std::string> written(table.CountryName.begin() + 1,
                                   table.CountryName.begin() + 1 + table.EntryCount);
  NormalizeTable(table);
  for (Target& t : targets_) {
    for (int i = 1; i <= table.EntryCount; ++i) {
      if (t.field.find(table.CountryName[i]) == std::string::npos) continue;
      // What the list before coded right, it still codes right as the room
      // allows, the names of frequent countries first.
      if (Contains(t.ok, country[i - 1]) && !t.never && t.name) {
        t.weight = std::max(t.weight, frequent_[country[i - 1]] ? kPreviousFrequent : kPrevious);
      }
      break;
    }
  }
  // Its own names are forms people write: each keeps its codes as the room
  // allows.
  for (int i = 1; i <= table.EntryCount; ++i) {
    if (country[i - 1] >= 0) {
      AddTarget(country[i - 1], Cp850ToUtf8(written[i - 1]), kPreviousEntry, false, true, {});
    }
  }
  watch_.resize(targets_.size());
}

void Chooser::BuildCandidates() {
  std::unordered_map<std::string, int> index;  // "country|stem" -> candidate
  std::unordered_map<std::string_view, std::vector<int>> by_stem;
  size_t longest = 0;
  // A hand entry is there already: no stem repeats it.
  std::set<std::string> hand_stems;
  for (const std::vector<Entry>* list : {&pending_, &last_}) {
    for (const Entry& e : *list) hand_stems.insert(e.stem);
  }
  for (size_t ti = 0; ti < targets_.size(); ++ti) {
    const Target& t = targets_[ti];
    if (!t.name || t.never) continue;
    const std::string& f = t.field;
    // Where words start and end in the field: a stem starts a word, so
    // that it stands neither inside other words (URITA in Ruritania) nor in
    // the joint of two ("Gambia, France" holds no IAFRA); it may go on
    // into the next words (SAMOA A for Samoa Americana and Americane).
    const auto word_byte = [&](size_t at) { return WordByte(t.upper[at]); };
    std::vector<bool> starts(f.size()), ends(f.size());
    for (size_t k = 0; k < f.size(); ++k) {
      starts[k] = t.from[k] == 0 || !word_byte(t.from[k] - 1);
      ends[k] = t.from[k] + 1u == t.upper.size() || !word_byte(t.from[k] + 1);
    }
    for (int country : t.ok) {
      for (size_t i = 0; i < f.size(); ++i) {
        if (!Letter(f[i]) || !starts[i]) continue;
        bool crossed = false;   // a word ended inside [i, j)
        size_t first_word = 0;  // the length of the stem's first word
        for (size_t j = i + 1; j <= f.size() && StemByte(f[j - 1]); ++j) {
          if (j - 1 > i && ends[j - 2] && !crossed) {
            crossed = true;
            first_word = j - 1 - i;
          }
          const bool whole = i == 0 && j == f.size();
          if (crossed && first_word < kMinFirstWord && !whole) continue;
          if ((j - i < kMinStem && !whole) || !Letter(f[j - 1])) continue;
          const bool cut = !whole && !ends[j - 1];
          std::string key = std::to_string(country) + "|" + f.substr(i, j - i);
          if (index.contains(key) || hand_stems.contains(f.substr(i, j - i))) continue;
          index.emplace(std::move(key), static_cast<int>(candidates_.size()));
          Candidate c;
          c.stem = f.substr(i, j - i);
          c.country = country;
          c.origin = static_cast<int>(ti);
          c.at = i;
          c.whole = whole;
          c.cut = cut;
          candidates_.push_back(std::move(c));
          longest = std::max(longest, j - i);
        }
      }
    }
  }
  for (size_t ci = 0; ci < candidates_.size(); ++ci) {
    by_stem[candidates_[ci].stem].push_back(static_cast<int>(ci));
  }
  holders_.assign(targets_.size(), {});
  // Every target that holds a stem, found by its substrings.
  for (size_t ti = 0; ti < targets_.size(); ++ti) {
    const std::string_view f = targets_[ti].field;
    const int target = static_cast<int>(ti);
    for (size_t i = 0; i < f.size(); ++i) {
      for (size_t n = 1; n <= longest && i + n <= f.size(); ++n) {
        const auto it = by_stem.find(f.substr(i, n));
        if (it == by_stem.end()) continue;
        for (int ci : it->second) {
          std::vector<int>& held = candidates_[ci].targets;
          if (held.empty() || held.back() != target) {
            held.push_back(target);
            if (Contains(targets_[ti].ok, candidates_[ci].country)) holders_[ti].push_back(ci);
          }
        }
      }
    }
  }
  // A part of a name that stands in the names of three countries or more is
  // a word of many names (REPUBLIC OF, SOUTH, FRENCH): it would give its
  // codes to any such name that no entry before it decides. Whole names
  // (GUINEA, NIGER) stay.
  for (Candidate& c : candidates_) {
    if (c.whole) continue;
    std::vector<int> countries;
    for (int ti : c.targets) {
      if (!targets_[ti].name) continue;
      for (int k : targets_[ti].ok) {
        if (!Contains(countries, k)) countries.push_back(k);
      }
    }
    if (countries.size() >= kMaxCountriesOfStem) c.generic = true;
    // A stem that stands in a stop word, or in the name of a subdivision or
    // town of another country, would code addresses there wrongly, whatever
    // country they name after it: "Santa Maria, California".
    if (std::any_of(stops_.begin(), stops_.end(),
                    [&](const std::string& w) { return w.find(c.stem) != std::string::npos; })) {
      c.generic = true;
    }
    if (!(c.whole && targets_[c.origin].mandatory) &&
        std::any_of(towns_.begin(), towns_.end(), [&](const auto& town) {
          return !Contains(town.second, c.country) && town.first.find(c.stem) != std::string::npos;
        })) {
      c.generic = true;
    }
  }
}

// Whether `c` may be taken now, and after which layer: every target of
// another country holding it must be decided already.
bool Chooser::Admissible(const Candidate& c, int& layer, int& blocker) const {
  layer = 1;
  blocker = -1;
  for (int ti : c.targets) {
    const Target& t = targets_[ti];
    if (t.never) {
      blocker = -2;
      return false;
    }
    if (Contains(t.ok, c.country)) continue;
    if (t.first_layer == kUndecided) {
      blocker = ti;
      return false;
    }
    if (t.first_layer != kUndecided) layer = std::max(layer, t.first_layer + 1);
  }
  return true;
}

int64_t Chooser::Gain(const Candidate& c) const {
  int64_t gain = 0;
  for (int ti : c.targets) {
    const Target& t = targets_[ti];
    if (t.first_layer == kUndecided && Contains(t.ok, c.country)) {
      gain += t.mandatory || t.needed ? kMandatory : t.weight;
    }
  }
  return gain;
}

void Chooser::Decide(const std::string& stem, int country, int layer) {
  for (size_t ti = 0; ti < targets_.size(); ++ti) {
    Target& t = targets_[ti];
    if (t.field.find(stem) == std::string::npos) continue;
    if (Contains(t.ok, country)) t.first_layer = std::min(t.first_layer, layer);
  }
}

bool Chooser::AdmitHand() {
  bool any = false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Places come first unless a name they stand in must be decided before.
    int layer = it->origin == "place" ? 0 : 1;
    bool ready = true;
    for (const Target& t : targets_) {
      if (Contains(t.ok, it->country) || t.field.find(it->stem) == std::string::npos) continue;
      if (t.first_layer == kUndecided) {
        ready = false;
        break;
      }
      layer = std::max(layer, t.first_layer + 1);
    }
    if (!ready) {
      ++it;
      continue;
    }
    it->layer = layer;
    it->order = static_cast<int>(middle_.size());
    Decide(it->stem, it->country, layer);
    middle_.push_back(*it);
    it = pending_.erase(it);
    any = true;
  }
  return any;
}

void Chooser::Greedy() {
  struct Item {
    int64_t gain;
    int candidate;
  };
  const auto worse = [&](const Item& a, const Item& b) {
    if (a.gain != b.gain) return a.gain < b.gain;
    const Candidate& x = candidates_[a.candidate];
    const Candidate& y = candidates_[b.candidate];
    if (x.whole != y.whole) return !x.whole;
    if (x.Short() != y.Short()) return x.Short();
    if (x.stem.size() != y.stem.size()) return x.stem.size() > y.stem.size();
    return std::tie(x.stem, x.country) > std::tie(y.stem, y.country);
  };
  std::priority_queue<Item, std::vector<Item>, decltype(worse)> queue(worse);
  for (size_t ci = 0; ci < candidates_.size(); ++ci) {
    const int64_t gain = Gain(candidates_[ci]);
    if (gain > 0 && !candidates_[ci].generic) queue.push({gain, static_cast<int>(ci)});
  }
  const size_t fixed = last_.size() + pending_.size();
  size_t stems = 0;
  AdmitHand();
  const auto wake = [&](std::vector<int>& woken) {
    for (int ci : woken) {
      const int64_t gain = Gain(candidates_[ci]);
      if (gain > 0) queue.push({gain, ci});
    }
    woken.clear();
  };
  const size_t budget = static_cast<size_t>(options_.max_entries);
  while (!queue.empty() && fixed + stems < budget) {
    const Item top = queue.top();
    queue.pop();
    const Candidate& c = candidates_[top.candidate];
    const int64_t gain = Gain(c);
    if (gain <= 0 || c.generic) continue;
    if (gain < top.gain) {
      queue.push({gain, top.candidate});
      continue;
    }
    int layer = 0;
    int blocker = -1;
    if (!Admissible(c, layer, blocker)) {
      if (blocker < 0) continue;
      watch_[blocker].push_back(top.candidate);
      // A stem of a name the list must code, or of a frequent country's, that
      // one other name holds back: that name is decided first. Waiting on
      // more would spend entries on names nobody asked for.
      int undecided = 0;
      for (int ti : c.targets) {
        const Target& b = targets_[ti];
        if (b.first_layer == kUndecided && !Contains(b.ok, c.country)) ++undecided;
      }
      if (gain >= kPreviousFrequent && undecided == 1) {
        // The names in the way must be decided first: their stems rise.
        for (int ti : c.targets) {
          Target& b = targets_[ti];
          if (b.needed || b.mandatory || b.first_layer != kUndecided || Contains(b.ok, c.country) ||
              !b.name) {
            continue;
          }
          b.needed = true;
          for (int ci : holders_[ti]) {
            const int64_t g = Gain(candidates_[ci]);
            if (g > 0) queue.push({g, ci});
          }
        }
      }
      continue;
    }
    const Target& origin = targets_[c.origin];
    const size_t first = origin.from[c.at];
    const size_t last = origin.from[c.at + c.stem.size() - 1];
    std::string name = origin.upper.substr(first, last - first + 1);
    middle_.push_back(
        {name, c.stem, c.country, layer, "stem", 0, static_cast<int>(middle_.size())});
    ++stems;
    std::vector<int> decided_now;
    for (int ti : c.targets) {
      if (targets_[ti].first_layer == kUndecided) decided_now.push_back(ti);
    }
    Decide(c.stem, c.country, layer);
    for (int ti : decided_now) {
      if (targets_[ti].first_layer != kUndecided) wake(watch_[ti]);
    }
    if (!pending_.empty() && AdmitHand()) {
      for (size_t ti = 0; ti < targets_.size(); ++ti) {
        if (targets_[ti].first_layer != kUndecided) wake(watch_[ti]);
      }
    }
  }
}

void Chooser::DropRedundantStems(std::vector<Entry>& all) const {
  // A stem whose every text a later entry of its country would code as well
  // (RUSSIA before RUSSI) holds a line for nothing; the last such go first.
  const auto matches = [&](size_t target, size_t entry) {
    return targets_[target].field.find(all[entry].stem) != std::string::npos;
  };
  std::vector<bool> gone(all.size(), false);
  std::vector<std::vector<size_t>> first(all.size());  // the texts each entry codes first
  for (size_t ti = 0; ti < targets_.size(); ++ti) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (matches(ti, i)) {
        first[i].push_back(ti);
        break;
      }
    }
  }
  for (size_t i = all.size(); i-- > 0;) {
    if (all[i].origin != "stem") continue;
    std::vector<std::pair<size_t, size_t>> moves;  // (target, its next entry)
    bool redundant = true;
    for (size_t ti : first[i]) {
      size_t next = i + 1;
      while (next < all.size() && (gone[next] || !matches(ti, next))) ++next;
      if (next == all.size() || all[next].country != all[i].country) {
        redundant = false;
        break;
      }
      moves.emplace_back(ti, next);
    }
    if (!redundant) continue;
    gone[i] = true;
    for (const auto& [ti, next] : moves) first[next].push_back(ti);
  }
  std::vector<Entry> kept;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!gone[i]) kept.push_back(std::move(all[i]));
  }
  all = std::move(kept);
}

bool Chooser::Finish(const std::string& header, StemChoice& choice) {
  bool good = true;
  for (const Entry& e : pending_) {
    for (const Target& t : targets_) {
      if (!Contains(t.ok, e.country) && t.first_layer == kUndecided &&
          t.field.find(e.stem) != std::string::npos) {
        errors_.push_back(std::to_string(e.source_line) + ": \"" + Cp850ToUtf8(e.name) +
                          "\" would give " + Describe(t) + " the codes of " +
                          corpus_.countries[e.country].alpha2 + ", and no stem decides it first");
        good = false;
        break;
      }
    }
  }
  std::stable_sort(middle_.begin(), middle_.end(), [&](const Entry& a, const Entry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if ((a.origin == "place") != (b.origin == "place")) return a.origin == "place";
    if (place_country_[a.country] != place_country_[b.country])
      return bool{place_country_[a.country]};
    if (a.stem.size() != b.stem.size()) return a.stem.size() > b.stem.size();
    return a.order < b.order;
  });
  std::vector<Entry> all;
  // An entry that an earlier one stands in can never match: a stem made
  // useless by a later, shorter one of its country is dropped.
  for (const std::vector<Entry>* list : {&middle_, &last_}) {
    for (const Entry& e : *list) {
      const bool useless = std::any_of(all.begin(), all.end(), [&](const Entry& x) {
        return e.stem.find(x.stem) != std::string::npos && x.country == e.country;
      });
      if (!useless || e.origin != "stem") all.push_back(e);
    }
  }
  DropRedundantStems(all);

  // The refusal: every target through the list as QUELVAR looks it up.
  std::vector<int> names(all.size(), 0);
  for (const Target& t : targets_) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (t.field.find(all[i].stem) == std::string::npos) continue;
      if (t.never || !Contains(t.ok, all[i].country)) {
        errors_.push_back("\"" + Cp850ToUtf8(all[i].name) + "\" (" + all[i].origin + ", " +
                          corpus_.countries[all[i].country].alpha2 + ") gives " + Describe(t) +
                          " another country's codes");
        good = false;
      }
      ++names[i];
      break;
    }
    if (t.mandatory && t.first_layer == kUndecided) {
      errors_.push_back("no entry gives " + Describe(t) + " its codes, which it must get");
      good = false;
    }
  }
  if (!good) return false;

  std::vector<SourceEntry> entries;
  for (const Entry& e : all) {
    const CorpusCountry& c = corpus_.countries[e.country];
    entries.push_back({e.name, c.numeric, c.alpha3, e.origin, e.source_line});
  }
  std::vector<std::string> faults;
  choice.lines = FinishCountryList(header, entries, faults);
  for (std::string& f : faults) errors_.push_back(std::move(f));
  if (choice.lines.empty()) return false;
  choice.entries.clear();
  for (size_t i = 0; i < all.size(); ++i) {
    choice.entries.push_back({all[i].name, all[i].stem, corpus_.countries[all[i].country].alpha2,
                              all[i].origin, all[i].layer, names[i]});
  }
  return true;
}

std::set<Chooser::Key> Chooser::Blockers() const {
  std::set<Key> blockers;
  for (const Target& t : targets_) {
    if (!t.mandatory || t.first_layer != kUndecided) continue;
    // Its best stem: the one that would decide most of its country's names.
    const Candidate* best = nullptr;
    int64_t best_gain = 0;
    for (const Candidate& c : candidates_) {
      if (c.generic || !Contains(t.ok, c.country) || t.field.find(c.stem) == std::string::npos) {
        continue;
      }
      const int64_t gain = Gain(c);
      if (best == nullptr || gain > best_gain) {
        best = &c;
        best_gain = gain;
      }
    }
    if (best == nullptr) continue;
    for (int ti : best->targets) {
      const Target& b = targets_[ti];
      if (b.first_layer == kUndecided && !Contains(b.ok, best->country)) {
        blockers.insert({b.name ? 0 : 1, b.field});
      }
    }
  }
  return blockers;
}

bool Chooser::Run(const CountrySource& source, StemChoice& choice) {
  frequent_.assign(corpus_.countries.size(), false);
  for (const SourceEntry& e : source.entries) {
    if (e.section != kFrequentSection) continue;
    const int country = corpus_.CountryOfCodes(e.numeric, e.alpha);
    if (country >= 0) frequent_[country] = true;
  }
  BuildTargets();
  MarkPrevious();
  if (!TakeHandEntries(source)) return false;
  for (const Key& key : needed_) {
    const auto it = target_of_.find(key);
    if (it != target_of_.end() && !targets_[it->second].mandatory)
      targets_[it->second].needed = true;
  }
  BuildCandidates();
  Greedy();
  return Finish(source.header, choice);
}

}  // namespace

namespace {

// The rounds within a budget of `options.max_entries` stems and hand entries.
bool ChooseWithin(const CountrySource& source, const NameCorpus& corpus,
                  const StemChoiceOptions& options, StemChoice& choice,
                  std::vector<std::string>& errors) {
  // A name the list must code may wait for other countries' names that
  // nobody decided; the next round decides those first.
  std::set<Chooser::Key> needed;
  StemChoice best;
  bool made = false;
  for (int round = 1; round <= kMaxRounds; ++round) {
    std::vector<std::string> faults;
    Chooser chooser(corpus, options, needed, faults);
    if (chooser.Run(source, choice)) {
      best = choice;
      made = true;
    } else if (!made) {
      errors = faults;
    }
    const size_t before = needed.size();
    for (const Chooser::Key& key : chooser.Blockers()) needed.insert(key);
    if (needed.size() == before) break;
  }
  if (!made) return false;
  errors.clear();
  choice = std::move(best);
  return true;
}

}  // namespace

bool ChooseCountryList(std::string_view hand_source, const NameCorpus& corpus,
                       const StemChoiceOptions& options, StemChoice& choice,
                       std::vector<std::string>& errors) {
  if (options.whole_names) return ChooseWholeNameList(hand_source, corpus, options, choice, errors);
  choice = {};
  CountrySource source;
  if (!ParseCountrySource(hand_source, source, errors)) return false;
  if (!ChooseWithin(source, corpus, options, choice, errors)) return false;
  // The stems dropped as redundant leave lines free: the choice runs again
  // with as many more, while the list still fits.
  StemChoiceOptions wider = options;
  for (int attempt = 0; attempt < kMaxWidenings; ++attempt) {
    const int entries = static_cast<int>(choice.lines.size()) - 1;
    if (entries >= options.max_entries) break;
    wider.max_entries += options.max_entries - entries;
    StemChoice again;
    std::vector<std::string> faults;
    if (!ChooseWithin(source, corpus, wider, again, faults) ||
        static_cast<int>(again.lines.size()) - 1 > options.max_entries) {
      break;
    }
    choice = std::move(again);
  }
  return true;
}

// ---- Whole names and guards ------------------------------------------------

namespace {

// Entries shorter than this (as compared) are kept only for a name the list
// must code or for a frequent country: IRA and OMA stand in many towns.
constexpr size_t kMinWholeName = 5;
constexpr int kMaxFixRounds = 12;
// The town fields the order may leave with another country's codes.
constexpr size_t kMaxTownClashes = 10;

enum class TextKind { kName, kSubdivisionLine, kNever };

// A text a record field may hold, as QUELVAR compares it.
struct WholeText {
  std::string field;
  std::vector<int> ok;  // countries whose codes are right for it
  TextKind kind = TextKind::kName;
  bool mandatory = false;
  std::string shown;  // UTF-8
};

enum EntryClass { kFirst = 0, kFrequent = 1, kRest = 2 };

// The tiers of "must come before": a name or subdivision line, then the
// town fields in the order of what they cost when wrong.
constexpr int kHard = 0;
constexpr int kTownStateTier = 1;
constexpr int kTownCountryTier = 2;
constexpr int kTownTier = 3;
constexpr int kTerritoryTier = 4;

struct WholeEntry {
  std::string name;  // code page 850, as written
  std::string stem;  // as QUELVAR compares it
  int country = 0;
  std::string origin;  // place, country, abbreviation, name, guard
  int source_line = 0;
  bool keep = false;  // a hand entry or a name the list must code
  int cls = kRest;
  bool dropped = false;
  std::string why;  // why dropped
};

class WholeNameChooser {
 public:
  WholeNameChooser(const NameCorpus& corpus, const StemChoiceOptions& options,
                   std::vector<std::string>& errors)
      : corpus_(corpus), options_(options), errors_(errors) {}

  bool Run(const CountrySource& source, StemChoice& choice);

 private:
  int AddText(int country, const std::string& cp850, TextKind kind, bool mandatory,
              const std::string& shown, const std::vector<int>& also = {});
  int AddEntry(WholeEntry e);
  bool TakeSource(const CountrySource& source);
  void MakeNameEntries();
  void IndexEntries();
  // The live entries that stand in `field`, each once.
  void Matches(std::string_view field, std::vector<int>& out) const;
  void MakeGuards();
  bool Order(std::vector<int>& order);
  // The entry in `order` that a field holding the matches `m` gets first.
  int FirstOf(const std::vector<int>& m, const std::vector<int>& rank) const;
  std::string Describe(const WholeText& t) const;
  std::string Alpha2(int country) const { return corpus_.countries[country].alpha2; }
  bool Right(const std::vector<int>& ok, int entry) const {
    return Contains(ok, entries_[entry].country);
  }

  const NameCorpus& corpus_;
  const StemChoiceOptions& options_;
  std::vector<std::string>& errors_;
  std::vector<WholeText> texts_;
  std::map<std::pair<int, std::string>, int> text_of_;  // (kind, field) -> text
  std::vector<WholeEntry> entries_;
  std::unordered_map<std::string, std::vector<int>> by_stem_;
  size_t longest_ = 0;
  std::vector<bool> frequent_;
  // Each town and the entry that guards it (-1 none), the names of each
  // country, the states' texts.
  struct Town {
    std::string field;
    std::string written;  // upper-case code page 850, empty when it cannot be
    int country = 0;
    std::string state;  // as compared, empty for none
    int guard = -1;
    bool guardable = false;
  };
  std::vector<Town> towns_;
  std::vector<std::vector<int>> names_of_;  // by country: texts of kind kName
  std::vector<std::string> never_;          // stop words and left-out names
  std::string usa_;                         // "USA" as compared
};

std::string WholeNameChooser::Describe(const WholeText& t) const {
  std::string text = "\"" + t.shown + "\" (";
  for (size_t i = 0; i < t.ok.size(); ++i) text += (i > 0 ? " " : "") + Alpha2(t.ok[i]);
  return text + ")";
}

int WholeNameChooser::AddText(int country, const std::string& cp850, TextKind kind, bool mandatory,
                              const std::string& shown, const std::vector<int>& also) {
  std::string field = NormalizeCountryName(cp850, RecordTranslation);
  if (field.empty()) return -1;
  const auto key = std::make_pair(static_cast<int>(kind), field);
  auto it = text_of_.find(key);
  if (it == text_of_.end()) {
    it = text_of_.emplace(key, static_cast<int>(texts_.size())).first;
    texts_.push_back({std::move(field), {}, kind, false, shown});
  }
  WholeText& t = texts_[it->second];
  if (country >= 0 && !Contains(t.ok, country)) t.ok.push_back(country);
  for (int other : also) {
    if (!Contains(t.ok, other)) t.ok.push_back(other);
  }
  t.mandatory = t.mandatory || mandatory;
  return it->second;
}

int WholeNameChooser::AddEntry(WholeEntry e) {
  entries_.push_back(std::move(e));
  return static_cast<int>(entries_.size()) - 1;
}

bool WholeNameChooser::TakeSource(const CountrySource& source) {
  bool good = true;
  frequent_.assign(corpus_.countries.size(), false);
  for (const SourceEntry& e : source.entries) {
    const int country = corpus_.CountryOfCodes(e.numeric, e.alpha);
    if (country < 0) {
      errors_.push_back(std::to_string(e.line) + ": no country of the corpus has the codes " +
                        e.numeric + " " + e.alpha);
      good = false;
      continue;
    }
    const std::string stem = NormalizeCountryName(e.name, TableTranslation);
    if (e.section == kFrequentSection) {
      frequent_[country] = true;
    } else if (e.section == "left out") {
      const auto it = text_of_.find({static_cast<int>(TextKind::kName), stem});
      if (it == text_of_.end() || !Contains(texts_[it->second].ok, country)) {
        errors_.push_back(std::to_string(e.line) + ": \"" + Cp850ToUtf8(e.name) +
                          "\" is no corpus name of " + Alpha2(country));
        good = false;
      } else {
        texts_[it->second].kind = TextKind::kNever;
        texts_[it->second].mandatory = false;
        never_.push_back(stem);
      }
    } else if (e.section == "places" || e.section == "countries" || e.section == "abbreviations") {
      const std::string origin = e.section == "places"      ? "place"
                                 : e.section == "countries" ? "country"
                                                            : "abbreviation";
      AddEntry({e.name,
                stem,
                country,
                origin,
                e.line,
                true,
                origin == "place" ? kFirst : kRest,
                false,
                {}});
      // Its own name is a text that must get its codes, as a corpus name.
      AddText(country, e.name, TextKind::kName, false, Cp850ToUtf8(e.name));
    } else {
      errors_.push_back(std::to_string(e.line) + ": an entry of the unknown section [" + e.section +
                        "]");
      good = false;
    }
  }
  for (const StopWord& w : source.stop_words) {
    const std::string stop = NormalizeCountryName(w.text, TableTranslation);
    if (stop.empty()) {
      errors_.push_back(std::to_string(w.line) + ": the stop word \"" + Cp850ToUtf8(w.text) +
                        "\" holds no letter");
      good = false;
      continue;
    }
    never_.push_back(stop);
    AddText(-1, w.text, TextKind::kNever, false, Cp850ToUtf8(w.text));
  }
  for (WholeEntry& e : entries_) {
    if (frequent_[e.country] && e.cls == kRest) e.cls = kFrequent;
  }
  return good;
}

void WholeNameChooser::MakeNameEntries() {
  std::set<std::pair<int, std::string>> taken;
  for (const WholeEntry& e : entries_) taken.insert({e.country, e.stem});
  for (const CorpusName& n : corpus_.names) {
    std::string cp850, as_utf8;
    if (!Utf8ToCp850(n.name, cp850)) continue;  // a character the code page lacks
    // Code page 850 bytes that read as UTF-8 ("SUÍÇA") would be compared
    // as that, and the checker refuses them: such a name is written as the
    // corpus spells it ("Suíça"), which QUELVAR upper-cases to the same.
    std::string written = UpperCase(cp850);
    if (CountryNameInCp850(written, as_utf8)) written = cp850;
    if (CountryNameInCp850(written, as_utf8)) continue;
    const int country = corpus_.CountryOf(n.alpha2);
    const std::string stem = NormalizeCountryName(cp850, TableTranslation);
    const auto it = text_of_.find(
        {static_cast<int>(TextKind::kName), NormalizeCountryName(cp850, RecordTranslation)});
    if (stem.empty() || it == text_of_.end() || !taken.insert({country, stem}).second) continue;
    const WholeText& t = texts_[it->second];
    WholeEntry e{
        written, stem, country, "name", 0, t.mandatory, frequent_[country] ? kFrequent : kRest,
        false,   {}};
    if (stem.size() < kMinWholeName && !t.mandatory &&
        !(frequent_[country] && stem.size() + 1 >= kMinWholeName)) {
      e.dropped = true;
      e.why = "shorter than " + std::to_string(kMinWholeName) + " letters";
    }
    AddEntry(std::move(e));
  }
  // No entry stands in a stop word or a left-out name.
  for (WholeEntry& e : entries_) {
    for (const std::string& never : never_) {
      if (never.find(e.stem) == std::string::npos) continue;
      if (e.origin != "name") {
        errors_.push_back(std::to_string(e.source_line) + ": \"" + Cp850ToUtf8(e.name) +
                          "\" stands in \"" + Cp850ToUtf8(never) + "\", which is left out");
      } else if (!e.dropped) {
        e.dropped = true;
        e.why = "stands in the left-out name or stop word \"" + never + "\"";
      }
    }
  }
}

void WholeNameChooser::IndexEntries() {
  by_stem_.clear();
  longest_ = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].dropped) continue;
    by_stem_[entries_[i].stem].push_back(static_cast<int>(i));
    longest_ = std::max(longest_, entries_[i].stem.size());
  }
}

void WholeNameChooser::Matches(std::string_view field, std::vector<int>& out) const {
  out.clear();
  std::string key;
  for (size_t i = 0; i < field.size(); ++i) {
    for (size_t n = 1; n <= longest_ && i + n <= field.size(); ++n) {
      key.assign(field.substr(i, n));
      const auto it = by_stem_.find(key);
      if (it == by_stem_.end()) continue;
      for (int e : it->second) {
        if (!entries_[e].dropped && !Contains(out, e)) out.push_back(e);
      }
    }
  }
}

void WholeNameChooser::MakeGuards() {
  // The towns, and the subdivisions' own names as towns too.
  for (size_t i = 0; i < corpus_.towns.size(); ++i) {
    const CorpusTown& t = corpus_.towns[i];
    Town town;
    town.field = NormalizeCountryName(CorpusNameInCp850(t.name), RecordTranslation);
    if (Utf8ToCp850(t.name, town.written)) UpperCaseInPlace(town.written);
    town.country = corpus_.CountryOf(t.alpha2);
    if (!t.state.empty()) {
      town.state = NormalizeCountryName(CorpusNameInCp850(t.state), RecordTranslation);
    }
    town.guardable = !options_.guards_from_even_towns || i % 2 == 0;
    if (!town.field.empty()) towns_.push_back(std::move(town));
  }
  for (const CorpusSubdivision& s : corpus_.subdivisions) {
    const size_t comma = s.text.rfind(", ");
    if (comma == std::string::npos) continue;
    Town town;
    town.field =
        NormalizeCountryName(CorpusNameInCp850(s.text.substr(0, comma)), RecordTranslation);
    if (Utf8ToCp850(s.text.substr(0, comma), town.written)) UpperCaseInPlace(town.written);
    town.country = corpus_.CountryOf(s.alpha2);
    town.guardable = true;
    town.guard = -2;  // not a town of the figures
    if (!town.field.empty()) towns_.push_back(std::move(town));
  }
  // A guard candidate: a town whose own field holds another country's entry.
  std::unordered_map<std::string, int> candidate;  // field -> country, -1 several
  std::unordered_map<std::string, std::string> written;
  std::vector<int> m;
  for (const Town& t : towns_) {
    std::string as_utf8;
    if (!t.guardable || t.field.size() < kMinWholeName || t.written.empty() ||
        NormalizeCountryName(t.written, TableTranslation) != t.field ||
        CountryNameInCp850(t.written, as_utf8)) {
      continue;
    }
    Matches(t.field, m);
    if (std::none_of(m.begin(), m.end(), [&](int e) { return entries_[e].country != t.country; })) {
      continue;
    }
    const auto [it, fresh] = candidate.emplace(t.field, t.country);
    if (!fresh && it->second != t.country) it->second = -1;
    written.emplace(t.field, t.written);
  }
  // Not where it would stand in another country's town, subdivision or name.
  const auto refuse = [&](std::string_view text, const std::vector<int>& ok) {
    std::string key;
    for (size_t i = 0; i < text.size(); ++i) {
      for (size_t n = kMinWholeName; i + n <= text.size(); ++n) {
        key.assign(text.substr(i, n));
        const auto it = candidate.find(key);
        if (it != candidate.end() && it->second >= 0 && !Contains(ok, it->second)) it->second = -1;
      }
    }
  };
  for (const Town& t : towns_) refuse(t.field, {t.country});
  for (const WholeText& t : texts_) refuse(t.field, t.ok);
  std::unordered_map<std::string, int> guard_of;
  for (const auto& [field, country] : candidate) {
    if (country < 0 || by_stem_.contains(field)) continue;
    guard_of[field] =
        AddEntry({written[field], field, country, "guard", 0, false, kFirst, false, {}});
  }
  for (Town& t : towns_) {
    const auto it = guard_of.find(t.field);
    if (t.guard == -1 && it != guard_of.end() && entries_[it->second].country == t.country) {
      t.guard = it->second;
    }
  }
  IndexEntries();
}

int WholeNameChooser::FirstOf(const std::vector<int>& m, const std::vector<int>& rank) const {
  int first = -1;
  for (int e : m) {
    if (rank[e] >= 0 && (first < 0 || rank[e] < rank[first])) first = e;
  }
  return first;
}

bool WholeNameChooser::Order(std::vector<int>& order) {
  const size_t n = entries_.size();
  std::vector<std::vector<int>> succ(n);
  // Each edge's tier: what gives way first in a cycle is the highest.
  std::unordered_map<uint64_t, int> tier_of;
  const auto edge = [&](int a, int b, int tier) {
    if (a == b) return;
    const uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
    const auto [it, fresh] = tier_of.emplace(key, tier);
    if (fresh) succ[a].push_back(b);
    it->second = std::min(it->second, tier);
  };
  // The text's own entry (or guard) before every wrong entry in it: the
  // right entry that codes it, preferring its own, then a guard or place,
  // then the longest.
  const auto designate = [&](const std::vector<int>& m, const std::vector<int>& ok,
                             std::string_view field, int guard) {
    int best = -1;
    const auto score = [&](int e) {
      const WholeEntry& x = entries_[e];
      return std::make_tuple(e == guard, x.stem == field, x.cls == kFirst, x.stem.size());
    };
    for (int e : m) {
      if (Contains(ok, entries_[e].country) && (best < 0 || score(e) > score(best))) best = e;
    }
    return best;
  };
  const auto constrain = [&](const std::vector<int>& m, const std::vector<int>& ok,
                             std::string_view field, int guard, int tier) {
    const int r = designate(m, ok, field, guard);
    if (r < 0) return;
    for (int e : m) {
      if (!Contains(ok, entries_[e].country)) edge(r, e, tier);
    }
  };
  std::vector<int> m, mt, mc;
  for (const WholeText& t : texts_) {
    if (t.kind != TextKind::kName && t.kind != TextKind::kSubdivisionLine) continue;
    Matches(t.field, m);
    constrain(m, t.ok, t.field, -1, kHard);
  }
  std::vector<std::vector<int>> name_matches(texts_.size());
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i].kind == TextKind::kName) Matches(texts_[i].field, name_matches[i]);
  }
  std::vector<int> usa;
  Matches(usa_, usa);
  // A subdivision that is a country of its own, written with a name of the
  // country it belongs to ("Puerto Rico, USA", "Guadeloupe, France"), gets
  // its own codes, the narrower ones.
  for (const CorpusSubdivision& s : corpus_.subdivisions) {
    const size_t comma = s.text.rfind(", ");
    if (s.also.empty() || comma == std::string::npos) continue;
    std::vector<int> ok;
    for (const std::string& alpha2 : s.also) ok.push_back(corpus_.CountryOf(alpha2));
    Matches(NormalizeCountryName(CorpusNameInCp850(s.text.substr(0, comma)), RecordTranslation),
            mt);
    for (int ti : names_of_[corpus_.CountryOf(s.alpha2)]) {
      mc = mt;
      AddNew(mc, name_matches[ti]);
      constrain(mc, ok, "", -1, kTerritoryTier);
    }
  }
  // Each state with each name of its country: "Georgia, Estados Unidos".
  std::set<std::pair<std::string, int>> states;
  for (const Town& t : towns_) {
    if (!t.state.empty()) states.emplace(t.state, t.country);
  }
  for (const auto& [state, country] : states) {
    Matches(state, mt);
    for (int ti : names_of_[country]) {
      mc = mt;
      AddNew(mc, name_matches[ti]);
      constrain(mc, {country}, texts_[ti].field, -1, kTownStateTier);
    }
  }
  for (const Town& t : towns_) {
    if (t.guard == -2) continue;
    Matches(t.field, mt);
    const std::vector<int> ok = {t.country};
    const int guard = t.guard >= 0 && !entries_[t.guard].dropped ? t.guard : -1;
    constrain(mt, ok, t.field, guard, kTownTier);
    for (int ti : names_of_[t.country]) {
      mc = mt;
      AddNew(mc, name_matches[ti]);
      constrain(mc, ok, texts_[ti].field, guard, kTownCountryTier);
    }
    if (!t.state.empty()) {
      mc = mt;
      Matches(t.state, m);
      AddNew(mc, m);
      AddNew(mc, usa);
      constrain(mc, ok, usa_, guard, kTownStateTier);
    }
  }

  // Cycles: the soft edges inside a strongly connected component go first
  // (Tarjan's algorithm); a cycle of hard ones drops an entry.
  std::vector<bool> live(n);
  for (size_t i = 0; i < n; ++i) live[i] = !entries_[i].dropped;
  const auto components = [&](std::vector<int>& comp) {
    comp.assign(n, -1);
    std::vector<int> index(n, -1), low(n, 0), stack;
    std::vector<bool> on(n, false);
    int counter = 0, count = 0;
    for (size_t root = 0; root < n; ++root) {
      if (!live[root] || index[root] >= 0) continue;
      std::vector<std::pair<int, size_t>> call = {{static_cast<int>(root), 0}};
      index[root] = low[root] = counter++;
      stack.push_back(root);
      on[root] = true;
      while (!call.empty()) {
        auto& [v, next] = call.back();
        if (next < succ[v].size()) {
          const int w = succ[v][next++];
          if (!live[w]) continue;
          if (index[w] < 0) {
            index[w] = low[w] = counter++;
            stack.push_back(w);
            on[w] = true;
            call.push_back({w, 0});
          } else if (on[w]) {
            low[v] = std::min(low[v], index[w]);
          }
          continue;
        }
        if (low[v] == index[v]) {
          int w;
          do {
            w = stack.back();
            stack.pop_back();
            on[w] = false;
            comp[w] = count;
          } while (w != v);
          ++count;
        }
        const int done = v;
        call.pop_back();
        if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
      }
    }
    return count;
  };
  std::vector<int> comp;
  for (;;) {
    const int count = components(comp);
    std::vector<int> size(count, 0), worst(count, -1);
    for (size_t i = 0; i < n; ++i) {
      if (live[i]) ++size[comp[i]];
    }
    const auto key = [](size_t a, int b) {
      return (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
    };
    bool cyclic = false;
    for (size_t a = 0; a < n; ++a) {
      if (!live[a] || size[comp[a]] < 2) continue;
      cyclic = true;
      for (int b : succ[a]) {
        if (live[b] && comp[b] == comp[a])
          worst[comp[a]] = std::max(worst[comp[a]], tier_of[key(a, b)]);
      }
    }
    if (!cyclic) break;
    // Inside each cycle the edges of its highest tier go; a cycle of hard
    // edges loses them too, and the check after the order drops what then
    // codes a text wrongly.
    for (size_t a = 0; a < n; ++a) {
      if (!live[a] || size[comp[a]] < 2) continue;
      auto& out = succ[a];
      out.erase(std::remove_if(out.begin(), out.end(),
                               [&](int b) {
                                 return comp[b] == comp[a] && tier_of[key(a, b)] == worst[comp[a]];
                               }),
                out.end());
    }
  }

  // Kahn's algorithm twice: once to find an order, then, with each entry's
  // class lowered to that of anything it must precede, the order the list
  // takes: class first, then the longer name, then the older entry.
  std::vector<int> indegree(n, 0);
  for (size_t a = 0; a < n; ++a) {
    if (!live[a]) continue;
    for (int b : succ[a]) {
      if (live[b]) ++indegree[b];
    }
  }
  std::vector<int> cls(n);
  for (size_t i = 0; i < n; ++i) cls[i] = entries_[i].cls;
  {
    std::vector<int> deg = indegree, topo;
    for (size_t i = 0; i < n; ++i) {
      if (live[i] && deg[i] == 0) topo.push_back(i);
    }
    for (size_t k = 0; k < topo.size(); ++k) {
      for (int b : succ[topo[k]]) {
        if (live[b] && --deg[b] == 0) topo.push_back(b);
      }
    }
    for (size_t k = topo.size(); k-- > 0;) {
      for (int b : succ[topo[k]]) {
        if (live[b]) cls[topo[k]] = std::min(cls[topo[k]], cls[b]);
      }
    }
  }
  const auto later = [&](int a, int b) {
    if (cls[a] != cls[b]) return cls[a] > cls[b];
    if (entries_[a].stem.size() != entries_[b].stem.size()) {
      return entries_[a].stem.size() < entries_[b].stem.size();
    }
    return a > b;
  };
  std::priority_queue<int, std::vector<int>, decltype(later)> ready(later);
  for (size_t i = 0; i < n; ++i) {
    if (live[i] && indegree[i] == 0) ready.push(static_cast<int>(i));
  }
  order.clear();
  while (!ready.empty()) {
    const int a = ready.top();
    ready.pop();
    order.push_back(a);
    for (int b : succ[a]) {
      if (live[b] && --indegree[b] == 0) ready.push(b);
    }
  }
  size_t live_count = 0;
  for (size_t i = 0; i < n; ++i) live_count += live[i];
  return order.size() == live_count;
}

bool WholeNameChooser::Run(const CountrySource& source, StemChoice& choice) {
  for (const CorpusName& n : corpus_.names) {
    const bool english = n.lang == "en" && n.kind != "envelope" &&
                         n.source.find("official_name") == std::string::npos;
    AddText(corpus_.CountryOf(n.alpha2), CorpusNameInCp850(n.name), TextKind::kName, english,
            n.name);
  }
  for (const CorpusSubdivision& s : corpus_.subdivisions) {
    std::vector<int> also;
    for (const std::string& alpha2 : s.also) also.push_back(corpus_.CountryOf(alpha2));
    AddText(corpus_.CountryOf(s.alpha2), CorpusNameInCp850(s.text), TextKind::kSubdivisionLine,
            false, s.text, also);
  }
  if (!TakeSource(source)) return false;
  names_of_.assign(corpus_.countries.size(), {});
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i].kind != TextKind::kName) continue;
    for (int c : texts_[i].ok) names_of_[c].push_back(static_cast<int>(i));
  }
  MakeNameEntries();
  if (!errors_.empty()) return false;
  usa_ = NormalizeCountryName("USA", RecordTranslation);
  IndexEntries();
  MakeGuards();

  std::vector<int> order, rank, m;
  for (int round = 0;; ++round) {
    if (!Order(order)) {
      errors_.push_back("the entries could not be ordered");
      return false;
    }
    // An entry that an earlier one of its country stands in never matches
    // and codes nothing the earlier does not; a guard after any entry that
    // stands in it guards nothing.
    std::unordered_map<std::string, int> placed;
    std::vector<int> kept;
    for (int e : order) {
      WholeEntry& x = entries_[e];
      int earlier = -1;
      for (size_t i = 0; i < x.stem.size() && earlier < 0; ++i) {
        for (size_t len = 1; i + len <= x.stem.size(); ++len) {
          const auto it = placed.find(x.stem.substr(i, len));
          if (it != placed.end()) {
            earlier = it->second;
            break;
          }
        }
      }
      const bool same = earlier >= 0 && entries_[earlier].country == x.country;
      if ((same && x.origin == "name") ||
          (earlier >= 0 && !x.keep && (same || x.origin == "guard"))) {
        x.dropped = true;
        x.why = "\"" + Cp850ToUtf8(entries_[earlier].name) + "\" stands in it and comes first";
        continue;
      }
      placed.emplace(x.stem, e);
      kept.push_back(e);
    }
    order = kept;
    rank.assign(entries_.size(), -1);
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = static_cast<int>(i);
    IndexEntries();
    // The refusal: a name or subdivision line with another country's codes
    // drops the entry that gives them, unless the list must keep it.
    bool again = false;
    for (const WholeText& t : texts_) {
      if (t.kind != TextKind::kName && t.kind != TextKind::kSubdivisionLine) continue;
      Matches(t.field, m);
      const int first = FirstOf(m, rank);
      if (first < 0 || Contains(t.ok, entries_[first].country)) continue;
      WholeEntry& w = entries_[first];
      if (w.keep || round == kMaxFixRounds) {
        errors_.push_back("\"" + Cp850ToUtf8(w.name) + "\" (" + w.origin + ", " +
                          Alpha2(w.country) + ") gives " + Describe(t) +
                          " another country's codes");
        continue;
      }
      w.dropped = true;
      w.why = "would give " + Describe(t) + " its codes";
      again = true;
    }
    if (!errors_.empty()) return false;
    IndexEntries();
    if (!again) break;
  }
  for (const WholeText& t : texts_) {
    if (!t.mandatory) continue;
    Matches(t.field, m);
    const int first = FirstOf(m, rank);
    if (first < 0)
      errors_.push_back("no entry gives " + Describe(t) + " its codes, which it must get");
  }
  if (!errors_.empty()) return false;

  // The fields of towns the order leaves with another country's codes.
  std::vector<int> mt, mc, usa;
  Matches(usa_, usa);
  const auto clash = [&](const std::vector<int>& matches, int country, const std::string& shown) {
    const int first = FirstOf(matches, rank);
    if (first >= 0 && entries_[first].country != country) {
      choice.clashes.push_back(shown + " -> \"" + Cp850ToUtf8(entries_[first].name) + "\" " +
                               Alpha2(entries_[first].country));
    }
  };
  for (size_t i = 0; i < towns_.size(); ++i) {
    const Town& t = towns_[i];
    if (t.guard == -2) continue;
    Matches(t.field, mt);
    StemChoice::TownFigures& figures = t.guardable ? choice.guarded : choice.held_out;
    ++figures.towns;
    const int alone = FirstOf(mt, rank);
    figures.alone_wrong += alone >= 0 && entries_[alone].country != t.country;
    const size_t clashes = choice.clashes.size();
    for (int ti : names_of_[t.country]) {
      // A name the list does not code says nothing of the order: the field
      // is the town alone.
      Matches(texts_[ti].field, m);
      const int named = FirstOf(m, rank);
      if (named < 0 || !Contains(texts_[ti].ok, entries_[named].country)) continue;
      mc = mt;
      mc.insert(mc.end(), m.begin(), m.end());
      clash(mc, t.country, "\"" + corpus_.towns[i].name + ", " + texts_[ti].shown + "\"");
    }
    if (!t.state.empty()) {
      mc = mt;
      Matches(t.state, m);
      mc.insert(mc.end(), m.begin(), m.end());
      mc.insert(mc.end(), usa.begin(), usa.end());
      clash(mc, t.country,
            "\"" + corpus_.towns[i].name + ", " + corpus_.towns[i].state + ", USA\"");
    }
    figures.with_country_wrong += choice.clashes.size() > clashes;
    // Only the towns that could give guards are the list's to answer for.
    if (!t.guardable) choice.clashes.resize(clashes);
  }
  for (const WholeText& t : texts_) {
    if (t.kind != TextKind::kName) continue;
    Matches(t.field, m);
    const int first = FirstOf(m, rank);
    if (first >= 0) continue;
    std::string why = "no entry";
    const std::string compared = NormalizeCountryName(t.field, TableTranslation);
    for (const WholeEntry& e : entries_) {
      if (e.dropped && e.stem == compared && !e.why.empty()) {
        why = e.why;
        break;
      }
    }
    choice.left_out.push_back(Describe(t) + ": " + why);
  }

  std::vector<SourceEntry> list;
  for (int e : order) {
    const WholeEntry& x = entries_[e];
    const CorpusCountry& c = corpus_.countries[x.country];
    list.push_back({x.name, c.numeric, c.alpha3, x.origin, x.source_line});
  }
  std::vector<std::string> faults;
  choice.lines = FinishCountryList(source.header, list, faults);
  for (std::string& f : faults) errors_.push_back(std::move(f));
  if (choice.lines.empty()) return false;
  for (int e : order) {
    const WholeEntry& x = entries_[e];
    choice.entries.push_back({x.name, x.stem, Alpha2(x.country), x.origin, x.cls, 0});
  }
  return true;
}

}  // namespace

std::string TownClashesText(const StemChoice& choice) {
  std::string text =
      "# The town fields that the shipped list cannot code right: \"Town, Country\" and\n"
      "# \"Town, State, USA\", each with the entry that gives it its codes first.\n"
      "# Written by choose-country-stems; do not edit.\n";
  for (const std::string& c : choice.clashes) text += c + "\n";
  return text;
}

bool ChooseWholeNameList(std::string_view hand_source, const NameCorpus& corpus,
                         const StemChoiceOptions& options, StemChoice& choice,
                         std::vector<std::string>& errors) {
  choice = {};
  errors.clear();
  CountrySource source;
  if (!ParseCountrySource(hand_source, source, errors)) return false;
  WholeNameChooser chooser(corpus, options, errors);
  if (!chooser.Run(source, choice)) return false;
  if (choice.clashes.size() > kMaxTownClashes) {
    for (const std::string& c : choice.clashes) errors.push_back("a town field clashes: " + c);
    errors.push_back("more than " + std::to_string(kMaxTownClashes) + " town fields clash");
    return false;
  }
  if (static_cast<int>(choice.lines.size()) - 1 > options.max_entries) {
    errors.push_back("the list would hold " + std::to_string(choice.lines.size() - 1) +
                     " entries, more than the " + std::to_string(options.max_entries) + " allowed");
    return false;
  }
  return true;
}
