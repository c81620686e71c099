// ExtractResourceToTempFile with a resource table of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ResourceImages.h"
#include "display/headless/headless_display.h"
#include "formats/res_file.h"
#include "kernel32/module_resources.h"
#include "support/sim_process.h"

namespace {

// The tests compare these 17 bytes and do not play them, so a fragment will do. The zeros inside
// would show a copy that stops at the end of a C string.
const unsigned char kTune[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 7, 6, 0, 0xFF, 0x00, 0x2F};
const std::vector<uint8_t> kRes = belvo::formats::WriteResFile({
    {belvo::formats::ResNumber(10), belvo::formats::ResName("MELODY"), 0x0409, 0x1030, kTune},
});

}  // namespace

// Stands outside the unnamed namespace so that other translation units can link to it. It points
// into the buffer of kRes, which has to be defined above it: objects of one file are initialised
// in order, and the address would otherwise be taken from a vector not yet built.
extern "C" const belvo::res::EmbeddedRes belvo_module_res = {kRes.data(), kRes.size()};

namespace {

using belvo::testing::ReadFile;
using belvo::testing::ScratchDir;
using belvo::testing::WriteFile;

class TempFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // One display for the whole run, so the address handed to SetDisplay stays valid after the
    // fixture of a test is gone.
    static belvo::headless::HeadlessDisplay display({});
    belvo::SetDisplay(&display);
    runtime_ = scratch_.File("runtime");
    std::filesystem::create_directory(runtime_);
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  std::string Expected() const { return runtime_ + "/bel1.TMP"; }

  ScratchDir scratch_;
  std::string runtime_;
};

TEST_F(TempFile, WritesTheResourceByteForByteAtOneFixedPath) {
  char* tune = ExtractResourceToTempFile("belvo3-mid", "melody");  // lower case finds MELODY
  EXPECT_EQ(std::string(tune), Expected());
  // Read back before the second call, which writes to the same path. The length is given because
  // kTune holds zero bytes.
  EXPECT_EQ(ReadFile(tune), std::string(reinterpret_cast<const char*>(kTune), sizeof kTune));
  struct stat info;
  ASSERT_EQ(stat(tune, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "nobody else reads the card's files";
  // Only the first three characters of the prefix count.
  char* photo = ExtractResourceToTempFile("belvo3-jpeg", "photo");
  EXPECT_EQ(std::string(photo), Expected());
  delete[] tune;
  delete[] photo;
}

TEST_F(TempFile, MissingResourceGivesAnEmptyFile) {
  // With old contents in place, returning the path without emptying the file would fail. The table
  // holds no photo.
  WriteFile(Expected(), "left over from an earlier run");
  char* path = ExtractResourceToTempFile("belvo3-jpeg", "photo");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  delete[] path;
}

TEST_F(TempFile, OverwritesButNeverWritesThroughALink) {
  std::string target = scratch_.File("precious");
  WriteFile(target, "keep me");
  std::string hard_target = scratch_.File("precious-hard");
  WriteFile(hard_target, "keep me too");
  for (bool symbolic : {true, false}) {
    // Clears what the round before left; in the first round nothing is there and remove returns
    // false.
    std::filesystem::remove(Expected());
    if (symbolic)
      std::filesystem::create_symlink(target, Expected());
    else
      std::filesystem::create_hard_link(hard_target, Expected());
    char* path = ExtractResourceToTempFile("belvo3-mid", "melody");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(path).size(), sizeof kTune) << (symbolic ? "symbolic" : "hard") << " link";
    delete[] path;
  }
  // A hard link is no symlink to begin with, so for that round these contents are what shows a
  // write through the link.
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_EQ(ReadFile(hard_target), "keep me too");
}

TEST_F(TempFile, NoPrivateDirectoryMeansNoFileAndNoCrash) {
  unsetenv("XDG_RUNTIME_DIR");
  // TMPDIR is the fallback, so it has to be unusable too. The caller still gets a path to
  // delete[].
  setenv("TMPDIR", "/nonexistent/belvo", 1);
  char* path = ExtractResourceToTempFile("belvo3-mid", "melody");
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(std::filesystem::exists(path));
  delete[] path;
  unsetenv("TMPDIR");
}

TEST_F(TempFile, RuntimeDirectoryOpenToOthersIsNotUsed) {
  std::filesystem::permissions(runtime_, std::filesystem::perms::all);  // 0777
  std::string tmp = scratch_.File("tmp");
  std::filesystem::create_directory(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  char* path = ExtractResourceToTempFile("belvo3-mid", "melody");
  std::string own = tmp + "/belvo-" + std::to_string(geteuid());
  // The fallback is a folder under TMPDIR named after the effective user id, made by the call
  // itself with mode 0700.
  EXPECT_EQ(std::string(path), own + "/bel1.TMP");
  EXPECT_EQ(std::filesystem::status(own).permissions(), std::filesystem::perms::owner_all);
  delete[] path;
  unsetenv("TMPDIR");
}

}  // namespace
