// Where the programs look for their data files: the first folder with all
// four files wins, every folder tried is reported with what it lacks, and
// folders beside the executable are resolved and listed once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_state/data_folder.h"

namespace quentra {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A scratch tree: full/ holds the four files, partial/ only ICRU.dat and
// Copper.dat, odd/ the four names with ICRU.dat a folder, and plain is a file.
class DataFolderTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name go into the folder name, so tests run side by side in
    // separate processes don't write into or delete each other's trees.
    root_ = fs::temp_directory_path() / ("quentra_folders_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* name : {"ICRU.dat", "Tungsten.dat", "Aluminum.dat", "Copper.dat"}) Touch("full", name);
    Touch("partial", "ICRU.dat");
    Touch("partial", "Copper.dat");
    for (const char* name : {"Tungsten.dat", "Aluminum.dat", "Copper.dat"}) Touch("odd", name);
    // ICRU.dat is made as a folder, so a check that asks only whether the name exists would accept
    // odd/, and only one that asks for a file turns it down.
    fs::create_directories(root_ / "odd" / "ICRU.dat");
    std::ofstream(root_ / "plain") << "x";
  }
  void TearDown() override {
    // The working directory belongs to the whole process, so it is put back before the tree that
    // may contain it is removed. An empty home_ means the test never called WorkIn.
    if (!home_.empty()) fs::current_path(home_);
    std::error_code error;
    // With the error code passed in, a removal that fails doesn't throw, so leftovers can't fail a
    // test.
    fs::remove_all(root_, error);
  }
  void Touch(const std::string& folder, const char* name) {
    fs::create_directories(root_ / folder);
    std::ofstream(root_ / folder / name) << "0";
  }
  std::string In(const std::string& name) const { return (root_ / name).string(); }
  // Call this once per test: a second call would store a folder inside the scratch tree as home_,
  // and TearDown would return there just before deleting it.
  void WorkIn(const std::string& folder) {
    home_ = fs::current_path();
    fs::current_path(root_ / folder);
  }

  fs::path root_, home_;
};

TEST_F(DataFolderTree, TakesTheFirstFolderWithAllFourFiles) {
  struct Case {
    const char* Name;
    Names Folders;      // under the scratch tree
    const char* Found;  // nullptr: none
    // Counts the folders reported, the found one included: nowhere, partial, full gives 3, while
    // full, partial stops at 1.
    size_t Looked;
  };
  const Case cases[] = {
      {"missing and partial folders are passed over", {"nowhere", "partial", "full"}, "full", 3},
      {"the first that holds them ends the search", {"full", "partial"}, "full", 1},
      {"a folder named like a file is not a file", {"odd", "plain", "full"}, "full", 3},
      {"none holds them", {"partial", "nowhere"}, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Names folders;
    for (const std::string& f : c.Folders) folders.push_back(In(f));
    const DataFolderSearch search = FindDataFolder(folders);
    EXPECT_EQ(search.Found.has_value(), c.Found != nullptr);
    // EXPECT_EQ lets the test go on after a mismatch, so both sides are checked before the
    // optional is read.
    if (c.Found && search.Found) {
      EXPECT_EQ(*search.Found, In(c.Found));
    }
    // ASSERT ends the test on a wrong size, which keeps the loop below from indexing past the end
    // of Looked.
    ASSERT_EQ(search.Looked.size(), c.Looked);
    for (size_t i = 0; i < c.Looked; ++i) EXPECT_EQ(search.Looked[i].Folder, folders[i]);
  }
}

TEST_F(DataFolderTree, ReportsWhatEachFolderLacks) {
  const DataFolderSearch search = FindDataFolder({In("nowhere"), In("plain"), In("partial"), In("odd")});
  ASSERT_FALSE(search.Found);
  ASSERT_EQ(search.Looked.size(), 4u);
  EXPECT_FALSE(search.Looked[0].Exists);
  // A plain file at the folder's path counts as no such folder.
  EXPECT_FALSE(search.Looked[1].Exists);
  EXPECT_TRUE(search.Looked[2].Exists);
  // partial/ has the first and last of the four names, so the middle two remain, in the order the
  // description prints them.
  EXPECT_EQ(search.Looked[2].Missing, (Names{"Tungsten.dat", "Aluminum.dat"}));
  EXPECT_EQ(search.Looked[3].Missing, (Names{"ICRU.dat"}));
  EXPECT_EQ(DescribeDataSearch(search), "looked in " + In("nowhere") + " (no such folder), " + In("plain") +
                                            " (no such folder), " + In("partial") +
                                            " (no Tungsten.dat, Aluminum.dat), " + In("odd") + " (no ICRU.dat)");
}

// The empty folder is the working directory, as Load reads it.
TEST_F(DataFolderTree, TheEmptyFolderIsTheWorkingDirectory) {
  WorkIn("full");
  DataFolderSearch search = FindDataFolder({"", In("partial")});
  ASSERT_TRUE(search.Found);
  EXPECT_EQ(*search.Found, "");

  // Moving without WorkIn keeps home_ at the directory from before the test.
  fs::current_path(root_ / "partial");
  search = FindDataFolder({"", In("full")});
  ASSERT_TRUE(search.Found);
  EXPECT_EQ(*search.Found, In("full"));
  // The same empty name now stands for partial/, so it is read afresh at each search.
  EXPECT_EQ(search.Looked[0].Missing, (Names{"Tungsten.dat", "Aluminum.dat"}));
  EXPECT_EQ(ShownFolder(""), fs::current_path().string());
}

// Relative folders are joined to the executable's folder, ".." and "." are worked out, and repeats
// are dropped with the order kept: /src/build with ../share/quentra gives /src/share/quentra. At
// the root, ".." stays at the root.
TEST(FoldersBesideExecutable, ResolvesEachFolderOnce) {
  struct Case {
    const char* ExecutableFolder;
    Names Relative;
    Names Folders;
  };
  const Case cases[] = {
      {"/opt/q/bin", {"../share/quentra", "../share/quentra"}, {"/opt/q/share/quentra"}},
      {"/src/build", {"../share/quentra", "share/quentra"}, {"/src/share/quentra", "/src/build/share/quentra"}},
      {"/src/build/windows", {"../share/quentra", "../share/quentra"}, {"/src/build/share/quentra"}},
      {"/", {"../share/quentra"}, {"/share/quentra"}},
      {"/usr/bin", {"."}, {"/usr/bin"}},
      {"", {"../share/quentra"}, {}},  // where the executable lies is unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ExecutableFolder);
    // None of these folders is created here, so the result must come from the path text whether or
    // not they exist.
    EXPECT_EQ(FoldersBesideExecutable(c.ExecutableFolder, c.Relative), c.Folders);
  }
}

}  // namespace
}  // namespace quentra
