// The door on a telnet port, as systemd starts it: the time from a caller's
// connection to the first byte of the menu, through systemd-socket-activate
// --inetd --accept (Debian's systemd package) and the real binary. The
// caller is a telnet client on a UTF-8 terminal that answers every question
// at once (the window size, the terminal type, both cursor questions), so
// what is measured is the door's own start plus the round trips of the
// questions, which a caller's answer ends early. Prints one line per figure.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kConnections = 30;
constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

int Connect(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // As interactive telnet clients do: each answer leaves at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void Send(int fd, const std::string& bytes) { [[maybe_unused]] const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

struct Visit {
  double firstByteMs = -1;  // connection to the door's first byte: the process started
  double menuMs = -1;     // connection to the menu's first byte (the first picture's clear)
  double answeringMs = 0;  // from the first question to the last answer: the round trips
};

// One caller: answers as a UTF-8 terminal of 80x25 would, until the menu starts.
Visit Call(int port) {
  Visit visit;
  const Clock::time_point start = Clock::now();
  const int fd = Connect(port);
  if (fd < 0) return visit;
  std::string data;  // the terminal's bytes
  std::optional<Clock::time_point> firstQuestion;
  Clock::time_point lastAnswer = start;
  int questions = 0;
  enum { Data, Iac, Option, Sub, SubIac } state = Data;
  unsigned char verb = 0;
  std::string sub;
  const Clock::time_point until = start + std::chrono::seconds(5);
  while (Clock::now() < until) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    if (visit.firstByteMs < 0) visit.firstByteMs = Ms(Clock::now() - start);
    for (ssize_t i = 0; i < n; ++i) {
      const auto byte = static_cast<unsigned char>(buffer[i]);
      switch (state) {
        case Data:
          if (byte == kIac) {
            state = Iac;
          } else {
            data.push_back(static_cast<char>(byte));
          }
          break;
        case Iac:
          state = byte == kSb ? Sub : byte >= kWill ? Option : Data;
          verb = byte;
          sub.clear();
          if (byte == kIac) data.push_back(static_cast<char>(byte));
          break;
        case Option: {
          state = Data;
          std::string reply;
          if (verb == kDo && byte == 31) {
            reply = {char(kIac), char(kWill), 31, char(kIac), char(kSb), 31, 0, 80, 0, 25, char(kIac), char(kSe)};
          } else if (verb == kDo) {
            reply = {char(kIac), char(byte == 24 || byte == 0 || byte == 3 ? kWill : kWont), char(byte)};
          } else if (verb == kWill) {
            reply = {char(kIac), char(byte <= 3 ? kDo : kDont), char(byte)};
          }
          Send(fd, reply);
          break;
        }
        case Sub:
          if (byte == kIac) {
            state = SubIac;
          } else {
            sub.push_back(static_cast<char>(byte));
          }
          break;
        case SubIac:
          state = byte == kSe ? Data : Sub;
          if (byte != kSe) sub.push_back(static_cast<char>(byte));
          if (byte == kSe && sub == std::string("\x18\x01", 2)) {
            Send(fd, std::string("\xFF\xFA\x18\x00XTERM-256COLOR\xFF\xF0", 20));
          }
          break;
      }
    }
    // The cursor questions: the size, then where the probe's character left the cursor.
    for (std::size_t at = data.find("\x1B[6n"); at != std::string::npos; at = data.find("\x1B[6n")) {
      if (!firstQuestion) firstQuestion = Clock::now();
      Send(fd, ++questions == 1 ? "\x1B[25;80R" : "\x1B[2;2R");
      lastAnswer = Clock::now();
      data.erase(0, at + 4);
    }
    if (data.find("\x1B[2J") != std::string::npos) {
      visit.menuMs = Ms(Clock::now() - start);
      if (firstQuestion) visit.answeringMs = Ms(lastAnswer - *firstQuestion);
      break;
    }
  }
  Send(fd, "q");
  close(fd);
  return visit;
}

}  // namespace

// Usage: tyx_telnet_port_bench [PROGRAM] (default: this build's tyx-apply)
int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string program = argc > 1 ? argv[1] : TYX_APPLY_BINARY;
  const std::string activate = "/usr/bin/systemd-socket-activate";
  if (access(activate.c_str(), X_OK) != 0) {
    std::printf("systemd-socket-activate is not installed (Debian's systemd package): nothing measured\n");
    return 0;
  }
  const fs::path reports = fs::temp_directory_path() / ("tyx-telnet-port-bench-" + std::to_string(getpid()));
  fs::create_directories(reports);
  const int port = FreePort();
  const pid_t listener = fork();
  if (listener == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    const std::string reportsOption = "--reports=" + reports.string();
    execl(activate.c_str(), activate.c_str(), "--inetd", "--accept", "-l", listen.c_str(), program.c_str(),
          "--display=door", reportsOption.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Call(port);  // the first start also brings the binary into the page cache
  std::vector<double> menu;
  std::vector<double> besides;
  std::vector<double> started;
  for (int i = 0; i < kConnections; ++i) {
    const Visit visit = Call(port);
    if (visit.menuMs < 0) continue;
    menu.push_back(visit.menuMs);
    besides.push_back(visit.menuMs - visit.answeringMs);
    started.push_back(visit.firstByteMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-listener, SIGTERM);
  waitpid(listener, nullptr, 0);
  fs::remove_all(reports);
  if (menu.empty()) {
    std::printf("no caller saw the menu\n");
    return 1;
  }
  std::sort(menu.begin(), menu.end());
  std::sort(besides.begin(), besides.end());
  std::sort(started.begin(), started.end());
  std::printf("telnet port through systemd-socket-activate, %zu connections: connection to the menu's first byte "
              "median %.1f ms, largest %.1f ms; besides the questions' round trips median %.1f ms, largest %.1f ms "
              "(goal under 50 ms)\n",
              menu.size(), menu[menu.size() / 2], menu.back(), besides[besides.size() / 2], besides.back());
  std::printf("of which to the door's first byte (systemd-socket-activate starting the process): median %.1f ms, "
              "largest %.1f ms\n",
              started[started.size() / 2], started.back());
  return 0;
}
