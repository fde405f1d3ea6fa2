// The console on POSIX: argv taken as UTF-8 whose undecodable bytes are carried through the texts
// (TextFromUtf8Escaped), the standard streams through their descriptors.
#include <errno.h>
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
  }

  std::vector<Text> Arguments() override { return arguments_; }
  bool ArgumentsCarryBytes() const override { return true; }

  std::optional<size_t> ReadInput(std::span<uint8_t> buffer) override {
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return Failed(), std::nullopt;
    }
  }

  bool WriteOutput(std::string_view bytes) override {
    if (WriteAll(STDOUT_FILENO, bytes)) return true;
    Failed();
    return false;
  }

  // A carried byte is shown as "\\x" and its two hex digits.
  void WriteErrorLine(TextView line) override {
    WriteAll(STDERR_FILENO, Utf8FromText(WithEscapesShown(line)) + "\n");
  }

  FileError LastError() const override { return lastError_; }

  std::optional<FileIdentity> OutputIdentity() override {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  }

 private:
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

  void Failed() { lastError_ = PosixError(errno); }

  std::vector<Text> arguments_;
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
