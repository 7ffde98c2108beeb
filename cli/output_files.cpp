#include "cli/output_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quentra::cli {
namespace {

namespace fs = std::filesystem;

// The temporary files that an interrupt must remove. The handler only loads
// these pointers, so they must be lock-free.
std::atomic<const char*> gTemporaries[8];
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
  throw std::runtime_error(target + ": cannot be written (" + std::strerror(error) + ")");
}

}  // namespace

PendingOutput::PendingOutput(const std::string& target) : name_(target), target_(FollowLinks(target).string()) {
  const fs::path real(target_);
  std::error_code ec;
  if (real.filename().empty() || fs::is_directory(real, ec)) CannotWrite(target, EISDIR);
  // A hidden name in the same directory, so that the rename stays within
  // one file system.
  std::string leaf = ".";
  leaf += real.filename().string();
  leaf += ".XXXXXX";
  const std::string pattern = (real.parent_path() / leaf).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) CannotWrite(target, errno);
  temporary_ = name.data();
  try {
    slot_ = Register(temporary_.c_str());
  } catch (...) {
    close(fd);
    unlink(temporary_.c_str());
    throw;
  }
  // The permissions that writing over the file in place would have left.
  struct stat st;
  const mode_t mode = stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode();
  file_ = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
  if (!file_) {
    const int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    Unregister(slot_);
    CannotWrite(target, error);
  }
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

PendingOutput::~PendingOutput() {
  if (file_) std::fclose(file_);
  if (!committed_) {
    Unregister(slot_);
    unlink(temporary_.c_str());
  }
}

void PendingOutput::Finish() {
  if (!file_) return;
  const bool failed = std::ferror(file_) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || closeFailed) throw std::runtime_error(name_ + ": writing failed");
}

void PendingOutput::Commit() {
  Finish();
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) CannotWrite(name_, errno);
  committed_ = true;
  Unregister(slot_);
}

bool SameOutputFile(const std::string& a, const std::string& b) {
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

void HandleInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : kInterrupts) sigaddset(&action.sa_mask, s);
  for (int s : kInterrupts) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
  }
}

void IgnoreInterrupts() {
  for (int s : kInterrupts) {
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == OnInterrupt) signal(s, SIG_IGN);
  }
}

void SetProgressShown(bool shown) { gProgressShown.store(shown); }

}  // namespace quentra::cli
