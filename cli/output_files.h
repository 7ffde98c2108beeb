#pragma once
// Output files that appear whole or not at all. Each is written to a
// temporary file beside its target and renamed into place only when the run
// has succeeded, so that a refused, failed or interrupted run leaves the
// files of the run before as they were.
#include <cstdio>
#include <string>

namespace quentra::cli {

class PendingOutput {
 public:
  // Creates the temporary file beside `target` (beside the file a symbolic
  // link points to, which the output then replaces). Throws
  // std::runtime_error naming the target when it cannot be written there.
  explicit PendingOutput(const std::string& target);
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingOutput();

  std::FILE* get() { return file_; }
  // Where to write when the file is written by name instead (after Finish).
  const std::string& TemporaryPath() const { return temporary_; }
  // Flushes and closes the temporary file; throws when writing failed.
  void Finish();
  // Renames the finished file into place; throws when that fails.
  void Commit();

 private:
  std::string name_;       // as given, for messages
  std::string target_;     // the file that is replaced
  std::string temporary_;
  std::FILE* file_ = nullptr;
  int slot_ = -1;
  bool committed_ = false;
};

// Whether two output paths name one file: the same text, the same file
// already there (links included), or the same place once the path is made
// absolute and its links and "." and ".." are resolved.
bool SameOutputFile(const std::string& a, const std::string& b);

// From here on an interrupt (SIGINT, SIGTERM, SIGHUP; not one that was
// ignored when the program started) removes the temporary files of every
// PendingOutput and ends the program with status 128 + the signal's number
// and the message "quentra-sim: interrupted".
void HandleInterrupts();
// Interrupts are ignored from here on: the outputs are being put in place.
void IgnoreInterrupts();
// Whether a progress line stands on the terminal, which an interrupt clears.
void SetProgressShown(bool shown);

}  // namespace quentra::cli
