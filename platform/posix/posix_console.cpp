// The console on POSIX: argv taken as UTF-8 whose undecodable bytes are carried through the texts
// (TextFromUtf8Escaped), the standard streams through their descriptors.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/utf8.h"
#include "platform/console.h"
#include "platform/posix/posix_error.h"

namespace vx {
namespace {

class PosixConsole final : public Console {
 public:
  PosixConsole(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.push_back(TextFromUtf8Escaped(argv[i]));
    for (int descriptor = 0; descriptor < 3; ++descriptor)
      closed_[descriptor] = HoldIfClosed(descriptor);
  }

  std::vector<Text> Arguments() override { return arguments_; }
  bool ArgumentsCarryBytes() const override { return true; }

  std::optional<size_t> ReadInput(std::span<uint8_t> buffer) override {
    if (closed_[STDIN_FILENO]) return Failed(EBADF), std::nullopt;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return Failed(), std::nullopt;
    }
  }

  bool WriteOutput(std::string_view bytes) override {
    if (closed_[STDOUT_FILENO]) return Failed(EBADF), false;
    if (WriteAll(STDOUT_FILENO, bytes)) return true;
    Failed();
    return false;
  }

  // A carried byte is shown as "\\x" and its two hex digits.
  void WriteErrorLine(TextView line) override {
    if (closed_[STDERR_FILENO]) return;
    WriteAll(STDERR_FILENO, Utf8FromText(WithEscapesShown(line)) + "\n");
  }

  FileError LastError() const override { return lastError_; }

  std::optional<FileIdentity> OutputIdentity() override { return IdentityOf(STDOUT_FILENO); }
  std::optional<FileIdentity> InputIdentity() override { return IdentityOf(STDIN_FILENO); }

 private:
  // True when descriptor was closed: /dev/null then holds its number, so that no file opened
  // later is taken for the stream (an input read as standard output).
  static bool HoldIfClosed(int descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0 && null != descriptor) {
      ::dup3(null, descriptor, O_CLOEXEC);
      ::close(null);
    }
    return true;
  }

  // The identity of the regular file behind an open standard stream; nullopt otherwise.
  std::optional<FileIdentity> IdentityOf(int descriptor) const {
    struct stat status {};
    if (closed_[descriptor] || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      return std::nullopt;
    }
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  }

  // False with errno set when not all bytes were written.
  static bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = ENOSPC;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void Failed(int error = errno) { lastError_ = PosixError(error); }

  std::vector<Text> arguments_;
  bool closed_[3] = {};  // standard input, output, error
  FileError lastError_;
};

}  // namespace

std::unique_ptr<Console> OpenProcessConsole(int argc, char** argv) {
  // A reader that went away, or a file-size limit, must make the write fail (EPIPE, EFBIG) so
  // that the program reports it and cleans up, instead of ending the process.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  return std::make_unique<PosixConsole>(argc, argv);
}

}  // namespace vx
