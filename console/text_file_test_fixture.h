// The fixture of the text-file channel tests: a fresh scratch directory
// for each test, and whole files written and read as bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_error_testing.h"
#include "console/text_file.h"

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each test gets a fresh scratch directory as its working directory, and
// leaves no channel open behind it.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quelvar-text-file-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ErrorOf(CloseAllFiles);
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Every line of `name` as the channel delivers it, up to its end.
  std::vector<std::string> ReadAll(const std::string& name) {
    OpenTextFile(name, 1, FileMode::kInput);
    std::vector<std::string> lines;
    std::string line;
    while (!AtEndOfFile(1)) {
      ReadLine(1, line);
      lines.push_back(line);
    }
    EXPECT_EQ(ErrorOf([] { ReadLine(1); }), kErrInputPastEnd);
    CloseAllFiles();
    return lines;
  }

  std::string dir_;
  std::string old_cwd_;
};
