// Named mutexes, per user and session, alive as long as the process that made them.
//
// A named mutex is a listening UNIX socket in the abstract namespace, so it
// needs no file and no writable directory: the kernel drops the name when
// the holding process ends, however it ends. The name carries the user's
// uid and the session (private_dir.h: the runtime directory's name in one
// spelling, whatever state it is in), so two users, or two sessions with
// runtime directories of their own, never meet. Anyone may bind any
// abstract name, so a name that is taken is asked who holds it
// (SO_PEERCRED): a holder of another uid is a squatter, and the next name
// derived from ours is tried instead. A second creator of our own, in this
// process or another, gets ERROR_ALREADY_EXISTS with a handle, as on
// Windows.
//
// Abstract names belong to a network namespace, and a sandbox may give a
// copy one of its own. So where the private directory is there, the
// decision is also made under its session lock (session_lock.h), and the
// holder marks its name there: a copy in another network namespace finds
// the mark and is the second creator. Under that lock every holder of ours
// listens before the next creator looks, so a name that refuses
// connections is a squatter's at once; without it, a holder of ours may sit
// between its bind and its listen, and a refusing name is given a short
// while, shared by all names of one creation.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kernel32/kernel_objects.h"
#include "kernel32/mutex_names.h"
#include "kernel32/private_dir.h"
#include "kernel32/session_lock.h"
#include "win32.h"

namespace {

struct NamedMutex : belvo::kernel::KernelObject {
  int fd = -1;    // the listening socket while we hold the name; -1 when another holder has it
  int mark = -1;  // keeps the name's mark in the session lock while we hold it
  int stop = -1;  // closing it ends the answering thread
  std::thread answering;
  ~NamedMutex() override {
    if (mark >= 0) close(mark);
    if (answering.joinable()) {
      close(stop);
      answering.join();  // the name is free once the listener is closed, not later
    }
    if (fd >= 0) close(fd);
  }
};

// FNV-1a: a short, stable token for a long string.
uint64_t Hash(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

sockaddr_un AddressFor(const std::string& name, int attempt, socklen_t& length) {
  std::string text = belvo::kernel::MutexSocketName(name, attempt);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, text.data(), text.size());  // sun_path[0] = 0: abstract
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
  return address;
}

enum class Holder { kOurs, kForeign, kNone };

// How long a name that refuses connections may be a holder of ours between
// its bind and its listen: no time under the session lock, a short while
// without it.
constexpr std::chrono::milliseconds kSettled{0};
constexpr std::chrono::milliseconds kUnsettledWait{50};

// Who listens at a name that bind found taken. A name that refuses
// connections past `deadline` is held by something that is not a mutex of
// ours.
Holder WhoHolds(const sockaddr_un& address, socklen_t length, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Never blocks: a squatter that takes no connections must not hold up the start.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return Holder::kForeign;
    int result = connect(probe, reinterpret_cast<const sockaddr*>(&address), length);
    int error = errno;
    if (result == 0) {
      ucred peer{};
      socklen_t size = sizeof peer;
      bool ours = getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
      close(probe);
      return ours ? Holder::kOurs : Holder::kForeign;
    }
    close(probe);
    if (error == ECONNREFUSED && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (error == ENOENT) return Holder::kNone;  // the holder ended in the meantime
    return Holder::kForeign;                    // refuses for long, takes no connections (EAGAIN), or is no stream
  }
}

// Every copy that asks is accepted and let go at once, so the queue of a
// held name never fills and each asker learns who holds it; until the
// mutex closes its end of the stop pipe.
void AnswerAskers(NamedMutex& mutex) {
  int stop[2];
  if (pipe2(stop, O_CLOEXEC) != 0) return;
  mutex.stop = stop[1];
  mutex.answering = std::thread([listener = mutex.fd, stopped = stop[0]] {
    pollfd watched[2] = {{listener, POLLIN, 0}, {stopped, POLLIN, 0}};
    for (;;) {
      if (poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (watched[1].revents != 0 || (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
      int asker = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);  // the listener never blocks
      if (asker >= 0) close(asker);
    }
    close(stopped);
  });
}

void TellSquatted(const std::string& name) {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr, "belvo: the names of the mutex \"%s\" are taken by another user\n", name.c_str());
}

}  // namespace

namespace belvo::kernel {

std::string MutexSocketName(const std::string& mutex_name, int attempt) {
  char text[96];
  std::snprintf(text, sizeof text, "belvo-mutex/%u/%016llx/%016llx/%d", static_cast<unsigned>(geteuid()),
                static_cast<unsigned long long>(Hash(SessionName())), static_cast<unsigned long long>(Hash(mutex_name)),
                attempt);
  return text;
}

off_t MutexMarkByte(const std::string& mutex_name) {
  // The uid stays out: the directory is the user's, and a namespace of its
  // own may show the user under another uid.
  return static_cast<off_t>(Hash(SessionName() + '\0' + mutex_name) >> 2);
}

}  // namespace belvo::kernel

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  auto mutex = std::make_unique<NamedMutex>();
  if (name == nullptr) {  // an unnamed mutex is nobody else's business
    SetLastError(ERROR_SUCCESS);
    return belvo::kernel::AddObject(std::move(mutex));
  }
  belvo::kernel::SessionLock session;
  off_t mark = belvo::kernel::MutexMarkByte(name);
  if (session.Taken(mark)) {  // held in this session, maybe from another network namespace
    SetLastError(ERROR_ALREADY_EXISTS);
    return belvo::kernel::AddObject(std::move(mutex));
  }
  auto deadline = std::chrono::steady_clock::now() + (session.held() ? kSettled : kUnsettledWait);
  int vanished = 0;  // holders that ended while we looked
  for (int attempt = 0; attempt < belvo::kernel::kMutexDerivedNames && vanished < 100;) {
    socklen_t length = 0;
    sockaddr_un address = AddressFor(name, attempt, length);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) break;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, SOMAXCONN) == 0) {
      mutex->fd = fd;
      AnswerAskers(*mutex);
      mutex->mark = session.Take(mark);
      SetLastError(ERROR_SUCCESS);
      return belvo::kernel::AddObject(std::move(mutex));
    }
    int error = errno;
    close(fd);
    if (error != EADDRINUSE) break;
    Holder holder = WhoHolds(address, length, deadline);
    if (holder == Holder::kOurs) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return belvo::kernel::AddObject(std::move(mutex));
    }
    if (holder == Holder::kForeign) ++attempt;  // else the same name once more
    if (holder == Holder::kNone) ++vanished;
  }
  TellSquatted(name);
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}
