// `waymark geocode` run as a person types it: the built binary, the index beside it, bounded
// by `timeout`, in a throw-away home.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

using GeocodeRun = testsupport::CommandRun;

// Splits the output into lines and each line into its tab-separated fields. An empty field between
// two tabs is kept, but one after the last tab is lost, so a line whose last field is empty comes
// out one field short.
std::vector<std::vector<std::string>> Lines(const std::string& out) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

class WaymarkGeocode : public testsupport::CommandHome {
 protected:
  // An override replaces the base SetUp, so it has to be called here. A failed ASSERT in SetUp
  // keeps the test body from running, so a missing binary gives one clear message.
  void SetUp() override {
    CommandHome::SetUp();
    ASSERT_TRUE(fs::exists(Binary())) << Binary() << " is missing: build the waymark target";
  }

  static std::string Binary() { return std::string(WAYMARK_BIN_DIR) + "/waymark"; }

  // env holds a NAME=value setting for the run; binary lets a test start a copy placed elsewhere.
  GeocodeRun Start(const std::vector<std::string>& args, const std::string& env = "",
                   const std::string& binary = Binary()) const {
    return Run(binary, args, env);
  }
};

TEST_F(WaymarkGeocode, PrintsOneTabSeparatedFeatureALineBestFirst) {
  // The query is plain ASCII in lower case, yet it must find the name with its diacritics, and
  // "eg" must match the country printed as EG.
  const GeocodeRun run = Start({"geocode", "sidi salim", "--country", "eg"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1U) << run.out;
  // ASSERT rather than EXPECT, because the lines below index into the fields.
  ASSERT_EQ(lines[0].size(), 5U) << run.out;
  EXPECT_EQ(lines[0][0], "Sīdī Sālim");
  EXPECT_EQ(lines[0][1], "31.27133");
  EXPECT_EQ(lines[0][2], "30.78617");
  EXPECT_EQ(lines[0][3], "EG");
  EXPECT_FALSE(lines[0][4].empty());

  // Without --near the most important Alexandria leads; --near orders those of one class
  // (Louisiana's 47 thousand before Minnesota's 13 thousand, or the other way round beside
  // Minnesota); --limit says how many lines there are.
  const GeocodeRun us = Start({"geocode", "alexandria", "--country", "us", "--limit", "3"});
  EXPECT_EQ(us.exitCode, 0) << us.err;
  const auto usLines = Lines(us.out);
  ASSERT_EQ(usLines.size(), 3U) << us.out;
  // The whole degrees of latitude are enough to tell the Alexandrias apart.
  EXPECT_EQ(usLines[0][1].substr(0, 3), "38.") << "Virginia's, the biggest";
  EXPECT_EQ(usLines[1][1].substr(0, 3), "31.") << "Louisiana's";
  const GeocodeRun near = Start({"geocode", "alexandria", "--near", "45.9,-95.4", "--country", "us", "--limit", "4"});
  EXPECT_EQ(near.exitCode, 0) << near.err;
  const auto nearLines = Lines(near.out);
  ASSERT_EQ(nearLines.size(), 4U) << near.out;
  EXPECT_EQ(nearLines[0][1].substr(0, 3), "38.");
  EXPECT_EQ(nearLines[1][1].substr(0, 3), "45.") << "Minnesota's";
  // Covers the --option=value spelling and options placed before the name. No --country is given,
  // so the ranking alone must bring Egypt's to the top.
  const GeocodeRun egypt = Start({"geocode", "--near=31.2,29.9", "alexandria", "--limit=1"});
  ASSERT_EQ(Lines(egypt.out).size(), 1U) << egypt.out << egypt.err;
  EXPECT_EQ(Lines(egypt.out)[0][3], "EG");
}

// Nothing found, hostile text: no line, and a success.
TEST_F(WaymarkGeocode, NothingFoundPrintsNothingAndSucceeds) {
  // Quotes, NEAR, * and OR have a meaning in SQL or full-text queries. Taken as an operator, OR
  // would find Cairo or Paris; an empty result shows it is matched as a word.
  for (const std::string text : {"zzqqxx", "\"; DROP TABLE place; --", "NEAR(cairo giza)", "*", "cairo OR paris"}) {
    SCOPED_TRACE(text);
    const GeocodeRun run = Start({"geocode", text});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(WaymarkGeocode, AGeocoderThatCannotAnswerFailsWithItsReason) {
  // A service URL that names no host, by flag or by environment.
  const GeocodeRun flag = Start({"--geocoder", "https://geocoder.invalid/api", "geocode", "cairo"});
  // Status 1 means the command was understood but could not be answered; a wrong command line
  // gives 2.
  EXPECT_EQ(flag.exitCode, 1);
  EXPECT_EQ(flag.out, "");
  EXPECT_NE(flag.err.find("the geocoder at https://geocoder.invalid/api cannot be reached"), std::string::npos)
      << flag.err;
  // The same address now comes from the environment, with no flag to set it.
  const GeocodeRun env = Start({"geocode", "cairo"}, "WAYMARK_GEOCODER=https://geocoder.invalid/api");
  EXPECT_EQ(env.exitCode, 1);
  EXPECT_NE(env.err.find("cannot be reached"), std::string::npos) << env.err;

  // The binary without its index beside it.
  const std::string lonely = home_ + "/waymark";
  // Only the binary is copied, so the index that the original finds in its own folder is absent
  // here.
  fs::copy_file(Binary(), lonely);
  // perm_options::add keeps the permission bits already there; the default would replace them all.
  fs::permissions(lonely, fs::perms::owner_exec, fs::perm_options::add);
  const GeocodeRun missing = Start({"geocode", "cairo"}, "", lonely);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("gazetteer.sqlite"), std::string::npos) << missing.err;
}

TEST_F(WaymarkGeocode, AWrongCommandLineIsAUsageError) {
  // Latitude ends at 90, so 91 is out of range, and a country code has two letters. A name of
  // several words must be one argument, as "sidi salim" is above, so "cairo" "giza" is one too
  // many.
  const std::vector<std::vector<std::string>> cases = {
      {"geocode"},
      {"geocode", "cairo", "--limit", "none"},
      {"geocode", "cairo", "--limit", "0"},
      {"geocode", "cairo", "--near", "91,0"},
      {"geocode", "cairo", "--country", "egy"},
      {"geocode", "cairo", "giza"},
  };
  for (const auto& args : cases) {
    // The last argument differs in each case, so it is enough to name the one that failed.
    SCOPED_TRACE(args.back());
    const GeocodeRun run = Start(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: waymark geocode"), std::string::npos) << run.err;
  }
}

}  // namespace
