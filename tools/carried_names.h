// The name corpus and the country codes, carried inside quelvar-check-list
// so that the installed checker needs no data files. Defined by sources the
// build makes from countries/names/corpus.tsv, countries.tsv, towns.tsv and
// subdivisions.tsv.
#pragma once

#include <string_view>

// The text of countries/names/corpus.tsv as it was when the checker was
// built.
std::string_view CarriedNameCorpus();
// The text of countries/names/countries.tsv.
std::string_view CarriedCountryCodes();
// The texts of countries/names/towns.tsv and subdivisions.tsv: the places
// that tell the audit's suspect fields.
std::string_view CarriedTowns();
std::string_view CarriedSubdivisions();
