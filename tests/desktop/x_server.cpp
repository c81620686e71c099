/*
 * Starts a private Xvfb and learns its display name through a pipe. The constructor reads until a
 * newline arrives, for about 20 seconds at most, and sets either name_ or problem_, which is how
 * ok() tells success from failure. Kill does nothing once the server is gone, so a test may call
 * it ahead of the destructor.
 */
#include "desktop/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

namespace belvo::desktop {

XServer::XServer(const std::string& size) {
  std::string xvfb = testing::FindTool("Xvfb");
  if (xvfb.empty()) {
    problem_ = "the test needs the tool Xvfb (Debian package xvfb), which is not installed";
    return;
  }
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    problem_ = "pipe failed";
    return;
  }
  // The server writes its display number to descriptor 3 once it takes connections.
  server_.emplace(std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", size + "x24", "+extension",
                                           "Composite", "-nolisten", "tcp", "-noreset"},
                  testing::EnvChanges{}, "", "", ready[1]);
  // With the parent's write end closed, read returns 0 if the server dies early, and the loop ends
  // without waiting out the deadline.
  close(ready[1]);
  std::string number;
  pollfd watch{ready[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // The short timeout lets the loop look at the deadline again while the server stays silent.
    if (poll(&watch, 1, 100) <= 0) continue;
    char buffer[32];
    ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb did not start";
    server_.reset();
    return;
  }
  name_.assign(1, ':');
  name_.append(number, 0, number.find('\n'));
}

XServer::~XServer() { Kill(); }

void XServer::Kill() {
  if (!server_) return;
  server_->Signal(SIGTERM);
  if (!server_->WaitFor(5s)) server_->Signal(SIGKILL);
  server_->WaitFor(5s);
  server_.reset();
}

}  // namespace belvo::desktop
