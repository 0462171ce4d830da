/*
 * Reads a key script into one buffer a byte longer than the limit, so memory use stays fixed
 * whatever the path leads to. A small owner class closes the descriptor on each way out, and every
 * failure ends in one function that throws KeyScriptError with the path and the reason.
 */
#include "hosts/headless/key_script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/headless/key_script.h"
#include "machine/escaped_text.h"

namespace tyx {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw KeyScriptError("cannot use the key script file \"" + EscapedText(path) + "\": " + why);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadKeyScriptFile(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) Refuse(path, std::strerror(errno));
  struct stat info {};
  // Opening a directory read-only succeeds, so it is caught here and refused in the system's own
  // words.
  if (::fstat(file.get(), &info) == 0 && S_ISDIR(info.st_mode)) Refuse(path, std::strerror(EISDIR));

  // One byte more than the limit tells a file that is too long.
  std::string script(kKeyScriptMaxBytes + 1, '\0');
  std::size_t size = 0;
  // A read may return fewer bytes than asked, as from a pipe, so reading goes on until the input
  // ends or the buffer is full.
  while (size < script.size()) {
    const ssize_t n = ::read(file.get(), script.data() + size, script.size() - size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Refuse(path, std::strerror(errno));
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > kKeyScriptMaxBytes) {
    Refuse(path, "it is longer than " + std::to_string(kKeyScriptMaxBytes) +
                     " bytes (1 MiB), the most a key script may hold");
  }
  script.resize(size);
  return script;
}

}  // namespace tyx
