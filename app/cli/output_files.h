#pragma once
// Output files that appear whole or not at all. Each is written to a
// temporary file beside its target and renamed into place only when the run
// has succeeded, so that a refused, failed or interrupted run leaves the
// files of the run before as they were. A device or a FIFO is written in
// place instead: renaming over it would put a regular file where the node
// was (as root, over /dev/null for everyone), and what it has already taken
// cannot be taken back anyway.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace quentra::cli {

// What an output's stream writes through, so that a failed write keeps its
// reason.
struct OutputSink {
  int Fd = -1;
  int Error = 0;               // errno of the first failed write
  bool Pipe = false;           // a FIFO or pipe, whose reader may go
  bool OwnDescriptor = false;  // a descriptor of this process, which standard output may share
};

// How many files may be pending at once: a table that an interrupt can read
// without a lock holds their temporary names. A program that writes more
// outputs than this does not build.
inline constexpr std::size_t kMaxPendingOutputs = 16;

class PendingOutput {
 public:
  // Creates the temporary file beside `target` (beside the file a symbolic
  // link points to, which the output then replaces), or opens a device or
  // FIFO for writing. A FIFO that no process reads yet is waited for, as the
  // shell's `>` waits, saying so when standard error is a terminal. Throws
  // std::runtime_error naming the target and the system's reason when it
  // cannot be written: also when it exists and the user may not write it,
  // although its folder would let a new file take its place.
  explicit PendingOutput(const std::string& target);
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingOutput();

  std::FILE* get() { return file_; }
  // Flushes the file to the disk and closes it; throws, with the system's
  // reason, when writing failed.
  void Finish();
  // Renames the finished file into place; throws when that fails.
  void Commit();

 private:
  // Closes and removes what the constructor made so far.
  void Discard();

  std::string name_;       // as given, for messages
  std::string target_;     // the file that is replaced
  std::string temporary_;  // empty when the target is written in place
  OutputSink sink_;
  std::FILE* file_ = nullptr;
  int slot_ = -1;
  bool committed_ = false;
};

// Whether two output paths name one file: the same text, the same file
// already there (links included), or the same place once the path is made
// absolute and its links and "." and ".." are resolved.
bool SameOutputFile(const std::string& a, const std::string& b);

// An output path and the option that named it, for messages.
struct NamedOutput {
  std::string Option;  // without the dashes
  std::string Path;
};

// Throws UsageError for an output without a name, for two outputs into one
// file, which would garble both, and for a file that standard output goes to
// named as a file (as /dev/stdout it is written in place).
void RefuseOutputClashes(const std::vector<NamedOutput>& outputs);
// Throws UsageError for an output that is one of `inputs` (which the message
// calls `what`, such as "one of the data folder's files"): a data file would
// break every later run, and a result that merge reads would be lost to the
// sum. Compared by identity (device and inode), so that a link to one,
// another name of it or a path through ".." is refused too; a character
// device, which keeps nothing to lose, is not.
void RefuseOutputsOverInputs(const std::vector<NamedOutput>& outputs, const std::vector<std::string>& inputs,
                             const std::string& what);

// From here on an interrupt (SIGINT, SIGTERM, SIGHUP; not one that was
// ignored when the program started) removes the temporary files of every
// PendingOutput and ends the program with status 128 + the signal's number
// and the message "quentra-sim: interrupted". A reader of standard output
// that goes (SIGPIPE, unless ignored) removes them too and ends the program
// by that signal, without a word.
void HandleInterrupts();
// Interrupts are ignored from here on: the outputs are being put in place.
void IgnoreInterrupts();
// Whether a progress line stands on the terminal, which an interrupt clears.
void SetProgressShown(bool shown);

// Standard output from here on keeps the reason of a failed write, which
// StandardOutputError gives (EIO when the system gave none).
void KeepStandardOutputErrors();
int StandardOutputError();

}  // namespace quentra::cli
