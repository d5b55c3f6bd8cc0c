// The list the program carries is the shipped list as loading reads and
// normalises it, with the matcher a run would build for it.
#include "main/built_list_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "countries/country_list.h"
#include "countries/normalize.h"
#include "records/name_matcher.h"

namespace {

const std::string kShippedList =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "countries" / "Country.Lst")
        .string();

TEST(BuiltListImageTest, IsTheShippedListAsARunLoadsIt) {
  CountryTable carried;
  ReadCountryList(kShippedList, carried, BuiltListImage());
  ASSERT_FALSE(carried.BuiltMatcher.empty());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(BuiltListImage().data()) % 64, 0u);

  CountryTable read;
  ReadCountryList(kShippedList, read);
  NormalizeTable(read);
  ASSERT_EQ(carried.EntryCount, read.EntryCount);
  for (int i = 1; i <= read.EntryCount; ++i) {
    ASSERT_EQ(carried.CountryName[i], read.CountryName[i]) << i;
    ASSERT_EQ(carried.FirstCode[i], read.FirstCode[i]) << i;
    ASSERT_EQ(carried.SecondCode[i], read.SecondCode[i]) << i;
  }
  const NameMatcher built(read);
  EXPECT_EQ(carried.BuiltMatcher, built.Image());
  // The carried matcher is taken, not built again.
  const NameMatcher taken(carried);
  EXPECT_EQ(taken.CellsKept(), built.CellsKept());
  EXPECT_EQ(taken.FirstEntryIn("FRANCE"), built.FirstEntryIn("FRANCE"));
}

}  // namespace
