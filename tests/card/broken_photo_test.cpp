// A photo that cannot be decoded: no bitmap, no file left, everything else goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ResourceImages.h"
#include "display/headless/headless_display.h"
#include "formats/res_file.h"
#include "kernel32/module_resources.h"
#include "support/sim_process.h"

namespace {
const unsigned char kNotAJpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1};
const std::vector<uint8_t> kRes = belvo::formats::WriteResFile({
    {belvo::formats::ResNumber(10), belvo::formats::ResName("PHOTO"), 0x0409, 0x1030, kNotAJpeg},
});
}  // namespace

extern "C" const belvo::res::EmbeddedRes belvo_module_res = {kRes.data(), kRes.size()};

namespace {

TEST(BrokenPhoto, LeavesNoBitmapAndNoFile) {
  belvo::testing::ScratchDir scratch;
  std::string runtime = scratch.File("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  static belvo::headless::HeadlessDisplay display({});
  belvo::SetDisplay(&display);

  LoadImages();
  EXPECT_EQ(ImagePhoto, nullptr);
  EXPECT_FALSE(std::filesystem::exists(runtime + "/bel1.TMP"));
  FreeImages();  // nothing to delete for the photo, and no complaint
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
