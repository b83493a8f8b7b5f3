#include "assets.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace norvane {
namespace {

std::uint32_t le(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

TEST(Assets, AppScriptIsCarriedByteForByte) {
  auto script = asset("Ostrelle.ps1");
  ASSERT_TRUE(script);
  EXPECT_TRUE(*script == testing::readAll(NORVANE_SOURCE_DIR "/launcher/assets/Ostrelle.ps1"));
  EXPECT_EQ(script->substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(asset("norvane-icon.svg"));
}

TEST(Assets, IconHoldsSevenPngImagesFrom16To256) {
  auto ico = asset("Norvane.ico");
  ASSERT_TRUE(ico);
  EXPECT_TRUE(*ico == testing::readAll(NORVANE_SOURCE_DIR "/launcher/assets/Norvane.ico"));
  ASSERT_GE(ico->size(), 6u);
  EXPECT_EQ(le(*ico, 0, 2), 0u);
  EXPECT_EQ(le(*ico, 2, 2), 1u); // icon
  ASSERT_EQ(le(*ico, 4, 2), 7u);
  const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (int i = 0; i < 7; ++i) {
    std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    std::uint32_t w = le(*ico, entry, 1), h = le(*ico, entry + 1, 1);
    EXPECT_EQ(w == 0 ? 256 : w, sizes[i]);
    EXPECT_EQ(h == 0 ? 256 : h, sizes[i]);
    EXPECT_EQ(le(*ico, entry + 6, 2), 32u) << "bit depth of " << sizes[i];
    std::uint32_t length = le(*ico, entry + 8, 4), offset = le(*ico, entry + 12, 4);
    ASSERT_LE(offset + length, ico->size());
    EXPECT_EQ(ico->substr(offset, 8), "\x89PNG\r\n\x1a\n") << "image " << sizes[i] << " is not PNG";
    // The PNG's own header agrees with the directory.
    EXPECT_EQ(__builtin_bswap32(le(*ico, offset + 16, 4)), sizes[i]);
  }
}

} // namespace
} // namespace norvane
