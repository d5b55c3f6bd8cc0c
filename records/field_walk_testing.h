// Records for the walk tests: each shape that exports write and that the
// walk must read field by field (an empty unquoted field, a doubled quote,
// a byte and the delimiter after a closing quote, a delimiter that ends
// the record), placed so that it stands at every place of the 16-, 32- and
// 64-byte blocks the fast walks load, across bytes 62 to 64 too.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> ShapesAtEveryPlace(char delimiter) {
  const std::string d(1, delimiter);
  // The byte stepped over after a closing quote, which is not the delimiter.
  const std::string other = delimiter == ' ' ? ";" : " ";
  const std::string leads[] = {"", "\"a\"" + d + "\"b\"" + d, "a" + d + "b" + d};
  std::vector<std::string> records;
  for (size_t at = 0; at <= 130; ++at) {
    const std::string x(at, 'x');
    // The quoted shapes open their field before `at`: their quote or pair
    // of quotes stands at `at`.
    const std::string opened = at == 0 ? std::string() : "\"" + std::string(at - 1, 'x');
    std::vector<std::string> shapes = {
        x + d + d + "France" + d + "z",
        x + d,
        x + d + d,
    };
    if (at > 0) {
      shapes.push_back(opened + "\"\"y\"" + d + "\"France\"" + d + "\"z\"");
      shapes.push_back(opened + "\"\"\"" + d + "France");
      shapes.push_back(opened + "\"" + other + d + "\"France\"" + other + d + "\"z\"");
      shapes.push_back(opened + "\"" + d);
      shapes.push_back(opened + "\"" + other + d);
      shapes.push_back(opened + "\"" + d + d + "France");
    }
    for (const std::string& lead : leads) {
      for (const std::string& shape : shapes) records.push_back(lead + shape);
    }
  }
  return records;
}
