// For tests: the country data kept in countries/ (the shipped list, its
// source and the name corpus), found from this file's place in the tree,
// and a file's bytes as they stand.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline const std::filesystem::path& CountriesDir() {
  static const std::filesystem::path dir =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "countries";
  return dir;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
