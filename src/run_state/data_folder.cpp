/*
 * Tries candidate folders for the data files and words the outcome for a message. FindDataFolder
 * records what each folder lacked, and DescribeDataSearch turns that record into one line.
 * File-system errors count as absence, since the queries take an error code instead of throwing.
 */
#include "run_state/data_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "physics_data/data_files.h"
#include "physics_data/message_text.h"

namespace quentra {

namespace fs = std::filesystem;

DataFolderSearch FindDataFolder(const std::vector<std::string>& folders) {
  DataFolderSearch search;
  for (const std::string& folder : folders) {
    DataFolderLook look;
    look.Folder = folder;
    std::error_code error;
    // An empty name skips the check because is_directory is false for an empty path, which would
    // rule out the working directory.
    look.Exists = folder.empty() || fs::is_directory(folder, error);
    for (const char* name : kDataFiles)
      if (!look.Exists || !fs::is_regular_file(DataFilePath(folder, name), error)) look.Missing.push_back(name);
    search.Looked.push_back(look);
    if (look.Missing.empty()) {
      search.Found = folder;
      break;
    }
  }
  return search;
}

std::vector<std::string> FoldersBesideExecutable(const std::string& executableFolder,
                                                 const std::vector<std::string>& relative) {
  std::vector<std::string> folders;
  if (executableFolder.empty()) return folders;
  for (const std::string& r : relative) {
    // Resolved as text only: the folder need not exist and symbolic links are not followed.
    std::string folder = (fs::path(executableFolder) / r).lexically_normal().string();
    // Normalizing can leave a final slash: ".." from "/opt/bin" gives "/opt/", cut to "/opt" so
    // that the comparison below catches duplicates. The size test keeps the root "/".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

std::string ShownFolder(const std::string& folder) {
  if (!folder.empty()) return folder;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  return error ? std::string(".") : here.string();
}

std::string DescribeDataSearch(const DataFolderSearch& search) {
  std::string text = "looked in ";
  for (std::size_t i = 0; i < search.Looked.size(); ++i) {
    const DataFolderLook& look = search.Looked[i];
    if (i > 0) text += ", ";
    text += ShowFileName(ShownFolder(look.Folder));
    // Missing holds every file name here, so the folder's absence is told instead.
    if (!look.Exists) {
      text += " (no such folder)";
      continue;
    }
    text += " (no ";
    for (std::size_t j = 0; j < look.Missing.size(); ++j) text += (j > 0 ? ", " : "") + look.Missing[j];
    text += ")";
  }
  if (search.Looked.empty()) text += "no folder: where this program lies is unknown";
  return text;
}

}  // namespace quentra
