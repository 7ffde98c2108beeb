#include "cli/output_files.h"

#include "headless/cli_options.h"
#include "physics_data/message_text.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quentra::cli {
namespace {

namespace fs = std::filesystem;

// The temporary files that an interrupt must remove. The handler only loads
// these pointers, so they must be lock-free.
std::atomic<const char*> gTemporaries[kMaxPendingOutputs];
std::atomic<bool> gProgressShown{false};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink, write, _exit.
void OnInterrupt(int signo) {
  for (std::atomic<const char*>& t : gTemporaries)
    if (const char* path = t.load()) unlink(path);
  if (gProgressShown.load()) (void)!write(STDERR_FILENO, "\r\033[K", 4);
  static const char message[] = "quentra-sim: interrupted\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  _exit(128 + signo);
}

// A reader of standard output that has gone ends the program as it ends
// `cat`, silently by the signal itself, but not before the temporary files
// are gone: the outputs stay as they were. Only async-signal-safe calls.
void OnStandardOutputGone(int signo) {
  for (std::atomic<const char*>& t : gTemporaries)
    if (const char* path = t.load()) unlink(path);
  signal(signo, SIG_DFL);
  raise(signo);  // delivered as the handler returns
}

int Register(const char* path) {
  for (int i = 0; i < static_cast<int>(std::size(gTemporaries)); ++i) {
    const char* empty = nullptr;
    if (gTemporaries[i].compare_exchange_strong(empty, path)) return i;
  }
  throw std::logic_error("too many output files");
}

void Unregister(int& slot) {
  if (slot >= 0) gTemporaries[slot].store(nullptr);
  slot = -1;
}

// The file that `path` stands for once symbolic links are followed, so that
// writing a link's target keeps the link (no more than 40 links, as the
// system follows).
fs::path FollowLinks(fs::path p) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p;
}

// What a new file gets from open(2): 0666 less the umask.
mode_t NewFileMode() {
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return 0666 & ~mask;
}

[[noreturn]] void CannotWrite(const std::string& target, int error) {
  throw std::runtime_error(ShowFileName(target) + ": cannot be written (" + std::strerror(error) + ")");
}

// A reader of a pipe that has gone must not end the program there and then,
// leaving the other outputs' temporary files behind and saying nothing: while
// this is held, the write fails with EPIPE instead, and the signal it raised
// is taken back.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  void TakeBack() {
    if (wasPending_) return;
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ~PipeSignalHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t pipe_, old_;
  bool wasPending_ = false;
};

// Writes all of `data`, across short and interrupted writes. A short count
// tells the stream that writing failed; the sink keeps why, and writes
// nothing more once one has failed.
ssize_t WriteSink(void* cookie, const char* data, std::size_t size) {
  OutputSink& sink = *static_cast<OutputSink*>(cookie);
  // A descriptor that standard output may share: what was printed before
  // comes first.
  if (sink.OwnDescriptor) std::fflush(stdout);
  std::optional<PipeSignalHeld> held;
  if (sink.Pipe) held.emplace();
  std::size_t done = 0;
  while (sink.Error == 0 && done < size) {
    const ssize_t n = write(sink.Fd, data + done, size - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR) sink.Error = errno;
    else if (n == 0) sink.Error = EIO;
  }
  if (held && sink.Error == EPIPE) held->TakeBack();
  return static_cast<ssize_t>(done);
}

// Opens a device or FIFO for writing in place. A FIFO without a reader
// makes the open wait, as the shell's `>` does, for a reader that starts
// later; on a terminal the wait is said, so that it is not taken for a hang
// (Ctrl-C ends it).
int OpenInPlace(const std::string& path, bool fifo) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  if (fifo) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK);
    if (fd >= 0) {
      const int status = fcntl(fd, F_GETFL);
      if (status != -1 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != -1) return fd;
      const int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
    if (errno != ENXIO) return -1;
    if (isatty(STDERR_FILENO))
      std::fprintf(stderr, "quentra-sim: %s: waiting for a process to read it\n", ShowFileName(path).c_str());
  }
  int fd;
  do fd = open(path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The descriptor of this process that a name stands for, by the name itself
// (before links are followed, which would lead to the file it is open on):
// -1 for a name of a file.
int OwnDescriptor(const std::string& name) {
  if (name == "/dev/stdin") return STDIN_FILENO;
  if (name == "/dev/stdout") return STDOUT_FILENO;
  if (name == "/dev/stderr") return STDERR_FILENO;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const auto fd = ParseWhole(name.substr(prefix.size()), 0, INT_MAX);
    return fd ? static_cast<int>(*fd) : -1;
  }
  return -1;
}

// The folder that takes the temporary file beside `file`.
std::string FolderOf(const fs::path& file) {
  return file.parent_path().empty() ? std::string(".") : file.parent_path().string();
}

// A folder for a message: the working folder by its name, which "." would
// not tell.
std::string ShowFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path here = folder == "." ? fs::current_path(ec) : fs::path(folder);
  return ShowFileName(ec ? folder : here.string());
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

PendingOutput::PendingOutput(const std::string& target) : name_(target), target_(FollowLinks(target).string()) {
  if (target_.empty()) CannotWrite(target, ENOENT);
  // What the name stands for as the system follows its links, which also
  // knows those of /proc (/dev/stdout onto a pipe names no file).
  struct stat st;
  const int own = OwnDescriptor(name_);
  const bool exists = stat(name_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT && own < 0) CannotWrite(target, errno);
  const fs::path real(target_);
  if (own >= 0) {
    // Written through the descriptor itself, as the shell's >&N writes:
    // replacing the file it is open on would lose what `>>` kept and what
    // is printed there after, and a fresh open would start at its offset 0.
    const int flags = fcntl(own, F_GETFL);
    if (flags < 0) CannotWrite(target, errno);
    if ((flags & O_ACCMODE) == O_RDONLY) CannotWrite(target, EBADF);
    struct stat open;
    sink_.Pipe = fstat(own, &open) == 0 && (S_ISFIFO(open.st_mode) || S_ISSOCK(open.st_mode));
    sink_.Fd = fcntl(own, F_DUPFD_CLOEXEC, 3);
    if (sink_.Fd < 0) CannotWrite(target, errno);
    sink_.OwnDescriptor = true;
  } else if (exists && S_ISDIR(st.st_mode)) {
    CannotWrite(target, EISDIR);
  } else if (exists && !S_ISREG(st.st_mode)) {
    sink_.Fd = OpenInPlace(name_, S_ISFIFO(st.st_mode));
    if (sink_.Fd < 0) CannotWrite(target, errno);
    sink_.Pipe = S_ISFIFO(st.st_mode);
  } else {
    if (real.filename().empty()) CannotWrite(target, EISDIR);
    // The rename needs only the folder's permission: a file that the user
    // may not write is refused as the shell refuses it (root may).
    if (exists && faccessat(AT_FDCWD, name_.c_str(), W_OK, AT_EACCESS) != 0) CannotWrite(target, errno);
    const std::string folder = FolderOf(real);
    // In a sticky folder (/tmp) only the file's owner, the folder's owner and
    // root may replace a file, however writable: the rename would fail after
    // the whole run.
    struct stat dir;
    if (exists && geteuid() != 0 && stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 &&
        st.st_uid != geteuid() && dir.st_uid != geteuid())
      throw std::runtime_error(ShowFileName(target) +
                               ": cannot be replaced: it belongs to another user, in the sticky folder " +
                               ShowFolder(folder) + " (" + std::strerror(EPERM) + ")");
    // A hidden name in the same directory, so that the rename stays within
    // one file system; the target's name is cut so that the temporary's
    // fits wherever the target's does.
    const std::string suffix = ".XXXXXX";
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t room = static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX) - 1 - suffix.size();
    std::string leaf = ".";
    leaf += real.filename().string().substr(0, room);
    leaf += suffix;
    const std::string pattern = (real.parent_path() / leaf).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    sink_.Fd = mkostemp(name.data(), O_CLOEXEC);
    if (sink_.Fd < 0) {
      const int error = errno;
      // A name too long, or a path to a folder that is not there, is the
      // target's; anything else is the folder's, which would take the new
      // file beside the old: also "no such file" from a folder that is there
      // but takes no new file (/proc), which is not the target's to say.
      struct stat there;
      const bool folderThere = stat(folder.c_str(), &there) == 0 && S_ISDIR(there.st_mode);
      if (error == ENAMETOOLONG || (!folderThere && (error == ENOENT || error == ENOTDIR || error == ELOOP)))
        CannotWrite(target, error);
      throw std::runtime_error(ShowFileName(target) + ": cannot be written: its folder " + ShowFolder(folder) +
                               " cannot take a new file (" + std::strerror(error) + ")");
    }
    temporary_ = name.data();
    try {
      slot_ = Register(temporary_.c_str());
    } catch (...) {
      Discard();
      throw;
    }
    // The permissions that writing over the file in place would have left.
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    if (fchmod(sink_.Fd, mode) != 0) {
      const int error = errno;
      Discard();
      CannotWrite(target, error);
    }
  }
  file_ = fopencookie(&sink_, "w", cookie_io_functions_t{nullptr, WriteSink, nullptr, nullptr});
  if (!file_) {
    const int error = errno;
    Discard();
    CannotWrite(target, error);
  }
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

void PendingOutput::Discard() {
  if (file_) {
    // What is still buffered stays out of a device or FIFO, whose reader
    // would take it for output of a run that failed.
    __fpurge(file_);
    std::fclose(file_);
  }
  file_ = nullptr;
  if (sink_.Fd >= 0) close(sink_.Fd);
  sink_.Fd = -1;
  if (!committed_ && !temporary_.empty()) {
    Unregister(slot_);
    unlink(temporary_.c_str());
  }
}

PendingOutput::~PendingOutput() { Discard(); }

void PendingOutput::Finish() {
  if (!file_) return;
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  std::fclose(file_);  // the sink's descriptor stays open
  file_ = nullptr;
  int error = sink_.Error;
  if (!flushed && error == 0) error = EIO;
  // On the disk before it takes the old file's place, so that a crash leaves
  // the one or the other.
  if (error == 0 && !temporary_.empty() && fsync(sink_.Fd) != 0) error = errno;
  if (close(sink_.Fd) != 0 && error == 0) error = errno;
  sink_.Fd = -1;
  if (error != 0) throw std::runtime_error(ShowFileName(name_) + ": writing failed (" + std::strerror(error) + ")");
}

void PendingOutput::Commit() {
  Finish();
  if (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0) CannotWrite(name_, errno);
  committed_ = true;
  Unregister(slot_);
}

bool SameOutputFile(const std::string& a, const std::string& b) {
  // A character device takes each write as it comes (/dev/null for two
  // outputs that are not wanted); only files and FIFOs would mix two outputs.
  struct stat sa;
  if (stat(a.c_str(), &sa) == 0 && S_ISCHR(sa.st_mode)) return false;
  if (a == b) return true;
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  auto place = [](const std::string& p) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(FollowLinks(p), ec);
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : resolved;
  };
  return place(a) == place(b);
}

void RefuseOutputClashes(const std::vector<NamedOutput>& outputs) {
  for (const NamedOutput& o : outputs)
    if (o.Path.empty()) throw UsageError("--" + o.Option + " wants a file name, not an empty one");
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (SameOutputFile(outputs[i].Path, outputs[j].Path))
        throw UsageError("--" + outputs[i].Option + " " + ShowFileName(outputs[i].Path) + " and --" +
                         outputs[j].Option + " " + ShowFileName(outputs[j].Path) + " name the same file");
  // A file that standard output is open on would be replaced under the
  // counters printed there; its descriptor's name writes into it in place.
  struct stat out;
  if (fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode))
    for (const NamedOutput& o : outputs) {
      struct stat st;
      if (OwnDescriptor(o.Path) < 0 && stat(o.Path.c_str(), &st) == 0 && st.st_dev == out.st_dev &&
          st.st_ino == out.st_ino)
        throw UsageError("--" + o.Option + " " + ShowFileName(o.Path) +
                         " is the file standard output goes to; name it /dev/stdout to write the output there");
    }
}

void RefuseOutputsOverInputs(const std::vector<NamedOutput>& outputs, const std::vector<std::string>& inputs,
                             const std::string& what) {
  for (const NamedOutput& o : outputs) {
    // A character device (a terminal that merge reads /dev/stdin from and
    // writes /dev/stdout to) takes each write as it comes and loses nothing.
    struct stat st;
    if (stat(o.Path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) continue;
    for (const std::string& input : inputs)
      if (SameFile(o.Path, input))
        throw UsageError("--" + o.Option + " " + ShowFileName(o.Path) + " is " + ShowFileName(input) + ", " + what);
  }
}

void HandleInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : kInterrupts) sigaddset(&action.sa_mask, s);
  for (int s : kInterrupts) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
  }
  // A write to a pipe output holds the signal and takes it back, so this
  // handler sees only standard output's (or standard error's) reader go.
  // Where the signal is ignored, the write fails with the reason instead.
  struct sigaction gone {};
  gone.sa_handler = OnStandardOutputGone;
  sigemptyset(&gone.sa_mask);
  for (int s : kInterrupts) sigaddset(&gone.sa_mask, s);
  struct sigaction old {};
  if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(SIGPIPE, &gone, nullptr);
}

void IgnoreInterrupts() {
  for (int s : kInterrupts) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == OnInterrupt) signal(s, SIG_IGN);
  }
}

void SetProgressShown(bool shown) { gProgressShown.store(shown); }

namespace {
OutputSink gStandardOutput;
}

void KeepStandardOutputErrors() {
  // A reader that goes still ends the program by SIGPIPE, as it ends `cat`.
  gStandardOutput.Fd = STDOUT_FILENO;
  std::FILE* out = fopencookie(&gStandardOutput, "w", cookie_io_functions_t{nullptr, WriteSink, nullptr, nullptr});
  if (!out) return;
  std::setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  stdout = out;
}

int StandardOutputError() { return gStandardOutput.Error != 0 ? gStandardOutput.Error : EIO; }

}  // namespace quentra::cli
