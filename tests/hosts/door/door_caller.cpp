/*
 * Runs the door program as a child process on one end of a connected socket and plays the caller
 * on the other. The constructor writes the drop file, forks and hands the door its descriptor.
 * From then on ReadSome gathers the door's output in received_, which the waiting and counting
 * methods search from its very start. Typing and waiting for the exit read as well, so a door with
 * much to send isn't stuck on a full line. WaitForExit reaps the child and sets pid_ to -1, which
 * the destructor and ProcessorSeconds go by.
 */
#include "tests/hosts/door/door_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/default_signals.h"

namespace tyx::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Port 0 lets the kernel pick a free port, and getsockname writes it back into address for connect
// to use. One thread can do both ends, because connect completes once the connection is queued on
// the listener, before accept4 takes it.
bool LoopbackPair(int& board, int& caller) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return false;
  }
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  board = connected ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  return board >= 0;
}

// Takes over both descriptors: doorFd is closed here after the fork, callerFd by HangUp or the
// destructor. A negative fileSizeLimit sets no limit.
DoorCaller::DoorCaller(const std::string& binary, const fs::path& work, int commType, int doorFd, int callerFd,
                       long fileSizeLimit)
    : fd_(callerFd) {
  fs::create_directories(work / "node" / "reports");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // door starts. The descriptor's number can be written down already, since fork keeps the
  // numbers.
  std::ofstream(work / "node" / "door32.sys") << commType << "\r\n" << doorFd << "\r\n38400\r\nTest board\r\n1\r\n"
                                              << "Ann Example\r\nZark\r\n10\r\n60\r\n1\r\n1\r\n";
  const std::string dropFile = "--dropfile=" + (work / "node" / "door32.sys").string();
  const std::string reports = "--reports=" + (work / "node" / "reports").string();
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  pid_ = fork();
  if (pid_ == 0) {
    // The door takes the signals the tests send it, whatever this test inherited.
    TakeSentSignalsByDefault();
    // The door inherits its line; standard input and output lead nowhere.
    fcntl(doorFd, F_SETFD, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    // A copy kept in the child would hold the caller's end open, and the door would never notice a
    // hang-up.
    close(callerFd);
    if (fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Returns only if the program can't be started; _exit then ends the child without running the
    // test's own exit handlers, and WaitForExit reports 127.
    execl(binary.c_str(), binary.c_str(), "--display=door", dropFile.c_str(), reports.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy open, the caller would see no end of file after the door has gone.
  close(doorFd);
}

DoorCaller::~DoorCaller() {
  // After WaitForExit has reaped the door pid_ is -1, which kill would take as every process it
  // may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

// True only if bytes came in; a timeout, an error and a closed line all give false.
bool DoorCaller::ReadSome(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[65536];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  received_.append(buffer, static_cast<std::size_t>(n));
  // Searches all of received_, as the query may arrive split over two reads. It is answered once,
  // as a screen of 25 rows and 80 columns.
  if (!answered_ && received_.find("\x1B[6n") != std::string::npos) {
    answered_ = true;
    [[maybe_unused]] const ssize_t w = write(fd_, "\x1B[25;80R", 8);
  }
  return true;
}

bool DoorCaller::ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (!done(received_)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    // Waits at most 100 ms at a time, so a condition that watches the clock is asked again even
    // when nothing arrives.
    ReadSome(static_cast<int>(std::min<long long>(left, 100)));
  }
  return true;
}

bool DoorCaller::ReadUntilText(std::string_view text, std::chrono::milliseconds limit) {
  return ReadUntil([text](const std::string& got) { return got.find(text) != std::string::npos; }, limit);
}

// The quiet time starts afresh with each piece received.
void DoorCaller::ReadUntilQuiet(std::chrono::milliseconds quiet) {
  while (ReadSome(static_cast<int>(quiet.count()))) {
  }
}

void DoorCaller::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    // The line is full: take in what the door sends, so it can go on.
    pollfd p[1] = {{fd_, POLLIN | POLLOUT, 0}};
    poll(p, 1, 100);
    if (p[0].revents & POLLIN) ReadSome(0);
  }
}

// Sends until the socket refuses more, then drains the door's output, which may set the door
// reading again. Only if a single further byte is still refused does the line count as full. False
// means a broken line or 10 seconds gone.
bool DoorCaller::FillLine() {
  const std::string letters(64 * 1024, 'x');
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    while (send(fd_, letters.data(), letters.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
    if (errno != EAGAIN) return false;
    while (ReadSome(0)) {
    }
    // Full still, with nothing of the door's left unread.
    if (send(fd_, letters.data(), 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EAGAIN) return true;
  }
  return false;
}

void DoorCaller::HangUp() {
  close(fd_);
  fd_ = -1;
}

// Gives the exit code, or 128 plus the signal's number (SIGKILL, 9, gives 137), or -1 if the door
// still runs at the limit.
int DoorCaller::WaitForExit(std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      pid_ = -1;
      const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
      processorSeconds_ = seconds(usage.ru_utime) + seconds(usage.ru_stime);
      // What the door sent last (its last words, the final picture) is read too.
      while (ReadSome(0)) {
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= until) return -1;
    // On a closed line ReadSome returns at once, and without the sleep this loop would spin.
    if (!ReadSome(20)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void DoorCaller::Signal(int signal) const { kill(pid_, signal); }

long DoorCaller::PeakKilobytes() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double DoorCaller::ProcessorSeconds() const {
  if (pid_ < 0) return processorSeconds_;
  // Fields 14 and 15 of /proc/PID/stat, after the command's parenthesis.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name may itself hold spaces or parentheses, so counting starts after the last ')';
  // two characters on is field 3.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void DoorCaller::StartQuestionnaire() {
  Type("a");
  // The first question fades in after a pause of 2.6 s, then waits.
  const auto started = Clock::now();
  // The condition ignores the text and just lets 3 s pass. ReadUntilQuiet alone would stop within
  // the 2.6 s pause, which is longer than its 1.5 s.
  ReadUntil([&](const std::string&) { return Clock::now() - started > std::chrono::seconds(3); },
            std::chrono::seconds(4));
  ReadUntilQuiet(std::chrono::milliseconds(1500));
}

// Overlapping finds count too: "aa" is found twice in "aaa".
std::size_t DoorCaller::Received(std::string_view text) const {
  std::size_t count = 0;
  for (std::size_t at = received_.find(text); at != std::string::npos; at = received_.find(text, at + 1)) ++count;
  return count;
}

}  // namespace tyx::testing
