#pragma once
// Finding the folder that holds the data files: the programs look in a few
// places in turn (the working directory, the installed data, the build
// tree's copy) and, when none holds them, say where they looked.
#include <optional>
#include <string>
#include <vector>

namespace quentra {

// One folder looked in, and which of Load's four files it lacked (all four
// when the folder does not exist).
struct DataFolderLook {
  std::string Folder;  // empty: the working directory
  bool Exists = false;
  std::vector<std::string> Missing;
};

struct DataFolderSearch {
  std::optional<std::string> Found;    // the first folder with all four files
  std::vector<DataFolderLook> Looked;  // every folder tried, in order
};

// Tries `folders` in order (empty: the working directory) and stops at the
// first that holds ICRU.dat, Tungsten.dat, Aluminum.dat and Copper.dat.
DataFolderSearch FindDataFolder(const std::vector<std::string>& folders);

// Each of `relative` (for instance "../share/quentra") taken from the folder
// of the executable, with "." and ".." resolved, each folder once. Empty
// when the executable's folder is unknown (empty).
std::vector<std::string> FoldersBesideExecutable(const std::string& executableFolder,
                                                 const std::vector<std::string>& relative);

// The folder as a message names it: itself, or the working directory's path.
std::string ShownFolder(const std::string& folder);

// The search in one line, for a terminal: "looked in /a (no such folder),
// /b (no ICRU.dat, Copper.dat)".
std::string DescribeDataSearch(const DataFolderSearch& search);

}  // namespace quentra
