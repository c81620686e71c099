// Kernel services: arithmetic, resources, temporary names, files, mutexes.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/test_display.h"
#include "core/trace.h"
#include "kernel32/module_resources.h"
#include "kernel32/mutex_names.h"
#include "win32.h"

namespace {

// Exercises the kernel services through their Win32 calls: MulDiv, resource lookup, temporary
// names, named mutexes and traced file operations. PrivateDirTest gives its tests a runtime
// directory of their own through the process-wide XDG_RUNTIME_DIR. The mutex tests create a name
// twice and tell a new mutex from an existing one by GetLastError, which must be read before
// another call changes it; helper processes stand in for other network namespaces and another
// user. Handles left open keep their names held, so the tests use names of their own.
TEST(MulDiv, RoundsToTheNearestAndFailsWithMinusOne) {
  struct Case {
    int a, b, c, result;
  };
  // Halves round away from zero: 1 * 1 / 2 gives 1 and 3 * -5 / 2 gives -8. 0x7fffffff * 2 / 2 is
  // valid although the product passes 32 bits, so the product must be formed in a wider type; with
  // 4 the result itself does not fit. -1 is also a proper result, as for -1 * 1 / 2.
  const Case cases[] = {
      {16, 96, 72, 21},
      {16, 120, 72, 27},
      {16, 144, 72, 32},
      {1, 127, 255, 0},
      {200, 128, 255, 100},
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {3, -5, 2, -8},
      {5, 3, 0, -1},
      {0x7fffffff, 4, 2, -1},
      {0x7fffffff, 2, 2, 0x7fffffff},
  };
  for (const Case& t : cases) EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.result) << t.a << "*" << t.b << "/" << t.c;
}

TEST(Resources, NamesAndNamedTypesIgnoreCase) {
  HMODULE module = GetModuleHandleA(nullptr);
  ASSERT_NE(module, nullptr);
  for (const char* type : {"WAVE", "wave", "Wave"}) {
    HRSRC info = FindResourceA(module, "kiss", type);
    ASSERT_NE(info, nullptr) << type;
    // 4 and not 5: the terminating zero of the source array is not part of the resource.
    EXPECT_EQ(SizeofResource(module, info), 4u);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, info))), 4), "RIFF");
  }
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(7), RT_ICON), nullptr) << "found by number";
  // The two errors are told apart by what exists: the resources hold nothing of type RT_RCDATA,
  // but they do hold bitmaps, so there only the name is missing.
  EXPECT_EQ(FindResourceA(module, "kiss", RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(FindResourceA(module, "other", RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadResource(module, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(module, nullptr), 0u);
  EXPECT_FALSE(FreeResource(nullptr));
}

// This program's resources are on the heap, not in the executable's resource
// section: saying they were copied out must leave them, and any other memory,
// as they are (dropping the pages of the process's own memory zeroes them).
TEST(Resources, CopiedOutLeavesBytesOutsideTheResourceSection) {
  // 64 KiB contains whole pages wherever the vector lies, so wrongly dropped pages would show as
  // runs of zeros against the pattern.
  std::vector<uint8_t> own(64 * 1024);
  for (size_t i = 0; i < own.size(); ++i) own[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::vector<uint8_t> before = own;
  belvo::res::CopiedOut(own);
  EXPECT_EQ(own, before);

  HRSRC info = FindResourceA(nullptr, "truecolour", RT_BITMAP);
  ASSERT_NE(info, nullptr);
  const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, info)));
  // A copy taken before the call, because data points at the resource memory itself and would
  // change along with it.
  const std::vector<uint8_t> stored(data, data + SizeofResource(nullptr, info));
  belvo::res::CopiedOut({belvo_module_res.data, belvo_module_res.size});
  EXPECT_EQ(std::vector<uint8_t>(data, data + stored.size()), stored);
}

TEST(TempNames, FormedFromThreeCharactersOfThePrefixAndTheNumber) {
  struct Case {
    const char* dir;
    const char* prefix;
    UINT unique;
    const char* name;
  };
  // The number is cut to its low 16 bits and written in capital hex without padding: 0x1ABCD
  // becomes ABCD. A missing slash after the directory is added, and a prefix shorter than three
  // characters is used as it is.
  const Case cases[] = {
      {"/run/user/7/", "belvo3-mid", 1, "/run/user/7/bel1.TMP"},
      {"/run/user/7", "belvo3-jpeg", 1, "/run/user/7/bel1.TMP"},
      {"/t/", "ab", 0x1ABCD, "/t/abABCD.TMP"},
      {"/t/", "", 2, "/t/2.TMP"},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH + 1] = {};
    // A number other than zero is given back, cut to 16 bits, and no file is made for it.
    EXPECT_EQ(GetTempFileNameA(c.dir, c.prefix, c.unique, buffer), c.unique & 0xFFFF);
    EXPECT_STREQ(buffer, c.name);
    EXPECT_FALSE(std::filesystem::exists(buffer)) << "only the name is formed";
  }
  char buffer[MAX_PATH + 1] = {};
  // The first three characters of this prefix are two dots and a slash, so cutting it to three
  // would not make it harmless.
  EXPECT_EQ(GetTempFileNameA("/t/", "../x", 1, buffer), 0u) << "a prefix cannot leave the directory";
  EXPECT_EQ(GetTempFileNameA("", "bel", 1, buffer), 0u);
  // 257 characters of directory and 8 of bel1.TMP make 265, past the 260 of MAX_PATH.
  std::string long_dir = "/" + std::string(255, 'd') + "/";
  EXPECT_EQ(GetTempFileNameA(long_dir.c_str(), "bel", 1, buffer), 0u) << "the name must fit MAX_PATH";
}

class PrivateDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/belvo-kernel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  // The variable goes first, so that it does not outlive the directory it names.
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(PrivateDirTest, TempPathIsTheRuntimeDirectory) {
  char buffer[MAX_PATH] = {};
  // The length on success leaves out the terminating zero; the size asked for when the buffer is
  // too small includes it. For a directory of 24 characters that is 25 and then 26, both counting
  // the added slash.
  DWORD length = GetTempPathA(MAX_PATH, buffer);
  EXPECT_EQ(std::string(buffer), dir_ + "/");
  EXPECT_EQ(length, dir_.size() + 1);
  char small[4] = {'x', 0, 0, 0};
  EXPECT_EQ(GetTempPathA(4, small), dir_.size() + 2) << "too small: the size needed, nothing written";
  EXPECT_EQ(small[0], 'x');
}

TEST_F(PrivateDirTest, SecondCreatorOfANamedMutexIsTold) {
  HANDLE first = CreateMutexA(nullptr, TRUE, "belvo_test_mutex");
  ASSERT_NE(first, nullptr);
  // Success must leave the last error at 0, because the value is what tells a new mutex from an
  // existing one.
  EXPECT_EQ(GetLastError(), 0u);
  HANDLE second = CreateMutexA(nullptr, TRUE, "belvo_test_mutex");
  // The second creator still gets a handle; only the last error says that the mutex was there
  // before.
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CreateMutexA(nullptr, TRUE, "belvo_other_mutex");
  EXPECT_EQ(GetLastError(), 0u);
  // A name with slashes and dots must work as plain text and leave nothing behind in the runtime
  // directory.
  CreateMutexA(nullptr, TRUE, "Global\\../../escape");
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "a mutex needs no file";
  // Both handles are closed before the probe, since the name is expected to be free only when no
  // holder is left.
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(CloseHandle(first));
  // The abstract name is let go with the handle, not some time later.
  std::string text = belvo::kernel::MutexSocketName("belvo_test_mutex", 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Byte 0 of sun_path stays zero, which marks an abstract name, and the text starts at byte 1.
  // Such a name has no terminator: its length is the one given to bind, so the exact size must be
  // passed, not sizeof address.
  std::memcpy(address.sun_path + 1, text.data(), text.size());
  int probe = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size())),
            0);
  // The probe itself holds the name while open and would stand in the way of the mutex made next.
  close(probe);
  CreateMutexA(nullptr, TRUE, "belvo_test_mutex");
  EXPECT_EQ(GetLastError(), 0u) << "closed by its only holder, the mutex is free again";
}

TEST_F(PrivateDirTest, NamedMutexHoldsWhateverStateTheRuntimeDirectoryIsIn) {
  // Read-only, gone, or not set at all: a second creator is still told.
  auto read_only = [&] { std::filesystem::permissions(dir_, std::filesystem::perms::owner_read); };
  auto gone = [&] { std::filesystem::remove_all(dir_); };
  auto unset = [&] { unsetenv("XDG_RUNTIME_DIR"); };
  int round = 0;
  // The states build on one another: the directory is made read-only, then removed, then the
  // variable is unset as well. Each round needs a new name because the second handle of a round is
  // not closed and may keep its name held.
  for (const auto& spoil : std::vector<std::function<void()>>{read_only, gone, unset}) {
    spoil();
    std::string name = "belvo_spoiled_" + std::to_string(round++);
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr) << name;
    EXPECT_EQ(GetLastError(), 0u) << name;
    CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << name;
    EXPECT_TRUE(CloseHandle(first));
  }
  std::filesystem::create_directory(dir_);
}

TEST_F(PrivateDirTest, EverySpellingOfTheRuntimeDirectoryIsOneSession) {
  HANDLE held = CreateMutexA(nullptr, TRUE, "belvo_spelled");
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(GetLastError(), 0u);
  std::string parent = dir_.substr(0, dir_.rfind('/'));
  std::string leaf = dir_.substr(dir_.rfind('/') + 1);
  // A link inside the directory that leads to its parent, so dir/up/leaf is the directory again.
  // Tidying dots and slashes in the text cannot show that; the link has to be followed.
  std::filesystem::create_directory_symlink(parent, dir_ + "/up");
  const std::string spellings[] = {
      dir_ + "/",           dir_ + "//",          dir_ + "/.",          dir_ + "/./", "/" + dir_, parent + "/./" + leaf,
      parent + "//" + leaf, dir_ + "/../" + leaf, dir_ + "/up/" + leaf,
  };
  for (const std::string& spelling : spellings) {
    setenv("XDG_RUNTIME_DIR", spelling.c_str(), 1);
    // Must find the mutex held under the first spelling; a name derived from the raw text of the
    // variable would look new.
    CreateMutexA(nullptr, TRUE, "belvo_spelled");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << spelling;
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_EQ(std::string(buffer), dir_ + "/") << spelling;
  }
  EXPECT_TRUE(CloseHandle(held));
}

// GetLastError() after CreateMutexA(name) in a child with a network
// namespace of its own, where our abstract socket names are not seen.
int CreateInOwnNetwork(const char* name) {
  pid_t pid = fork();
  if (pid == 0) {
    // The plain call needs privilege, so a user namespace of its own is tried next. 250 reports
    // that both were refused.
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(250);
    CreateMutexA(nullptr, TRUE, name);
    // An exit status carries 8 bits, enough for ERROR_ALREADY_EXISTS, which is 183. _exit skips
    // the exit handlers and buffered output copied from the parent.
    _exit(static_cast<int>(GetLastError() & 0xff));
  }
  int status = 0;
  // -1 stands for a failed fork or wait, or a child ended by a signal; no exit status can equal
  // it.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PrivateDirTest, NamedMutexHoldsAcrossNetworkNamespaces) {
#if defined(__SANITIZE_THREAD__)
  // The child is forked while the held mutex's thread runs, and starts one
  // of its own: ThreadSanitizer ends such a child. The card's tests start
  // cards in namespaces of their own as whole processes instead.
  GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child forked from threads";
#endif
  // A trial run with an unrelated name, so that a system which refuses namespaces is reported as
  // such and not as a broken mutex.
  ASSERT_NE(CreateInOwnNetwork("belvo_unrelated"), 250) << "unshare(CLONE_NEWNET) is refused here";
  // Held here, with the runtime directory as it should be or read-only.
  for (bool read_only : {false, true}) {
    std::string name = read_only ? "belvo_netns_read_only" : "belvo_netns";
    // Owner read and execute: the directory can be entered, but an ordinary user cannot create a
    // file in it.
    if (read_only)
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    HANDLE held = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(CreateInOwnNetwork(name.c_str()), ERROR_ALREADY_EXISTS) << name;
    EXPECT_TRUE(CloseHandle(held));
    EXPECT_EQ(CreateInOwnNetwork(name.c_str()), ERROR_SUCCESS) << name << ": closed, the name is free everywhere";
    // The child created the name and exited without closing its handle, so success here shows that
    // a hold does not outlive its process.
    CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), 0u) << name << ": the child's hold ended with it";
    // Gives the permissions back so that TearDown can remove the directory and the next round
    // starts from a usual one.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "the marks need no file";
}

// Another user who binds our mutex's names first: one child of another uid
// holds them (listening, or bound without listening) until it is told to go.
class Squatter {
 public:
  // Two pipes keep parent and child in step: the child writes to ready once the names are bound,
  // then blocks on go_ until the destructor closes the other end. If a pipe cannot be made, ok_
  // stays false and the test must not go on.
  Squatter(const std::vector<std::string>& names, bool listening) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Without this the child would hold a write end of the pipe it waits on, and its read would
      // not end when the parent closes its own.
      close(go_[1]);
      // The group is changed first, because after giving up root's user id the process may no
      // longer change its group.
      if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
      // The sockets are left open on purpose: their names stay bound until the child exits.
      for (const std::string& name : names) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(2);
        if (listening && listen(fd, 4) != 0) _exit(3);
      }
      char byte = 1;
      if (write(ready[1], &byte, 1) != 1) _exit(4);
      if (read(go_[0], &byte, 1) < 0) _exit(5);  // waits until the test ends
      _exit(0);
    }
    // With the parent's copy closed, a child that exits early ends the pipe, so the read below
    // returns 0 and ok_ becomes false instead of the parent waiting forever.
    close(ready[1]);
    close(go_[0]);
    char byte = 0;
    ok_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ~Squatter() {
    // Closing the pipe ends the child's read. The wait that follows ensures that the names are
    // free again once the destructor returns.
    close(go_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
  bool ok_ = false;
};

TEST_F(PrivateDirTest, NamesHeldByAnotherUserDoNotStopOurMutex) {
  // The child can take another user id only if this process runs as root; anything less fails the
  // test and does not skip it.
  if (geteuid() != 0) GTEST_FAIL() << "squatting as another user needs root (setuid)";
  for (bool listening : {true, false}) {
    std::string name = listening ? "belvo_squatted_listening" : "belvo_squatted_bound";
    // Takes only the first two derived names, numbers 0 and 1, so a later one is left for the
    // mutex to use.
    Squatter squatter({belvo::kernel::MutexSocketName(name, 0), belvo::kernel::MutexSocketName(name, 1)}, listening);
    ASSERT_TRUE(squatter.ok());
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr) << name;
    EXPECT_EQ(GetLastError(), 0u) << name << ": the squatter's names are not ours";
    // The second creator has to pass over the same foreign names and reach the one that the first
    // creator took.
    CreateMutexA(nullptr, TRUE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << name << ": the derived name holds";
    EXPECT_TRUE(CloseHandle(first));
  }
  // Every derived name taken: no mutex, and it is said.
  std::vector<std::string> all;
  // Covers the whole range of derived numbers, so no name is left to fall back on.
  for (int i = 0; i < belvo::kernel::kMutexDerivedNames; ++i)
    all.push_back(belvo::kernel::MutexSocketName("belvo_squatted_all", i));
  Squatter everywhere(all, true);
  ASSERT_TRUE(everywhere.ok());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CreateMutexA(nullptr, TRUE, "belvo_squatted_all"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("taken by another user"), std::string::npos) << said;
  // Bound without listening on every name: the same answer, and no copy
  // marks the name, so the next creator is refused the same way.
  all.clear();
  for (int i = 0; i < belvo::kernel::kMutexDerivedNames; ++i)
    all.push_back(belvo::kernel::MutexSocketName("belvo_squatted_all_bound", i));
  Squatter bound(all, false);
  ASSERT_TRUE(bound.ok());
  // Tried twice, because a refused first attempt that left a mark would turn the second answer
  // into ERROR_ALREADY_EXISTS.
  for (int start = 0; start < 2; ++start) {
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "belvo_squatted_all_bound"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
}

TEST_F(PrivateDirTest, FileWritesAndDeletionsAreTraced) {
  auto display = MakeTestDisplay();
  std::vector<std::string> lines;
  // The sink holds a reference to lines, so it is taken away below before the vector goes out of
  // scope.
  belvo::trace::SetSink([&](const std::string& line) { lines.push_back(line); });
  std::string path = dir_ + "/bel1.TMP";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abcde", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(CloseHandle(file));
  // The handle is stale from here on: closing it again and writing to it both fail, and neither
  // adds a line to the trace.
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  HANDLE nowhere =
      CreateFileA("/nonexistent/dir/f", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed open gives INVALID_HANDLE_VALUE, not null, so a null check would miss it.
  EXPECT_EQ(nowhere, INVALID_HANDLE_VALUE);
  belvo::trace::SetSink(nullptr);
  std::string p = "\"path\":\"" + path + "\"";
  // Compares the whole list, so an extra line fails as surely as a missing one. The first deletion
  // reports the 5 bytes removed, the second 0 bytes and failure, and the open that failed counts
  // as a failed write.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "{\"t\":0,\"ev\":\"file\",\"op\":\"write\"," + p + ",\"bytes\":5,\"ok\":true}",
                       "{\"t\":0,\"ev\":\"file\",\"op\":\"delete\"," + p + ",\"bytes\":5,\"ok\":true}",
                       "{\"t\":0,\"ev\":\"file\",\"op\":\"delete\"," + p + ",\"bytes\":0,\"ok\":false}",
                       "{\"t\":0,\"ev\":\"file\",\"op\":\"write\",\"path\":\"/nonexistent/dir/f\",\"bytes\":0,"
                       "\"ok\":false}",
                   }));
}

}  // namespace
