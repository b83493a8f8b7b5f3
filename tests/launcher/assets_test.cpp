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

std::string source(const std::string& name) { return testing::readAll(NORVANE_SOURCE_DIR "/launcher/assets/" + name); }

TEST(Assets, EveryAssetInflatesToItsSourceByteForByte) {
  for (const char* name : {"Ostrelle.ps1", "shortcut.ps1", "Norvane.ico"}) {
    auto stored = storedAsset(name);
    ASSERT_TRUE(stored) << name;
    auto bytes = asset(name);
    ASSERT_TRUE(bytes) << name << ": " << bytes.error().text;
    EXPECT_TRUE(bytes.value() == source(name)) << name;
    EXPECT_EQ(stored->size, source(name).size()) << name;
  }
  // The script is text and compresses well; what the exe carries is smaller.
  EXPECT_LT(storedAsset("Ostrelle.ps1")->packed.size() * 4, source("Ostrelle.ps1").size());
  EXPECT_EQ(asset("Ostrelle.ps1").value().substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(asset("norvane-icon.svg"));
  EXPECT_FALSE(storedAsset("norvane-icon.svg"));
}

TEST(Assets, DamagedOrTruncatedStoredBytesAreRefused) {
  const StoredAsset intact = *storedAsset("Ostrelle.ps1");
  const std::string lz(intact.packed);
  auto flip = [&](std::size_t at) {
    std::string b = lz;
    b[at] = static_cast<char>(b[at] ^ 0x5A);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t size;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"empty", "", intact.size, intact.crc},
      {"properties only", lz.substr(0, 5), intact.size, intact.crc},
      {"properties changed", flip(0), intact.size, intact.crc},
      {"cut in half", lz.substr(0, lz.size() / 2), intact.size, intact.crc},
      {"last byte missing", lz.substr(0, lz.size() - 1), intact.size, intact.crc},
      {"byte changed in the data", flip(lz.size() / 2), intact.size, intact.crc},
      {"byte changed near the end mark", flip(lz.size() - 3), intact.size, intact.crc},
      {"not LZMA at all", std::string(lz.size(), 'x'), intact.size, intact.crc},
      {"bytes after the stream", lz + "junk", intact.size, intact.crc},
      {"recorded size too small", lz, intact.size - 1, intact.crc},
      {"recorded size too large", lz, intact.size + 1, intact.crc},
      // What the decoder cannot see: bytes that unpack cleanly to others.
      {"checksum of other bytes", lz, intact.size, intact.crc ^ 1},
  };
  for (const Case& c : cases) {
    auto out = unpackAsset(StoredAsset{c.bytes, c.size, c.crc});
    EXPECT_FALSE(out) << c.what;
    if (!out) EXPECT_FALSE(out.error().text.empty()) << c.what;
  }
  EXPECT_TRUE(unpackAsset(intact));
}

TEST(Assets, StoredChecksumIsTheCrc32OfTheSourceAndTellsAnUnchangedFile) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u); // the standard check value
  for (const char* name : {"Ostrelle.ps1", "Markdig.dll", "System.Memory.dll"}) {
    const StoredAsset stored = *storedAsset(name);
    std::string bytes = source(name);
    EXPECT_EQ(stored.crc, crc32(bytes)) << name;
    EXPECT_TRUE(matchesStored(stored, bytes)) << name;
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    EXPECT_FALSE(matchesStored(stored, bytes)) << name << ": one bit changed";
    EXPECT_FALSE(matchesStored(stored, source(name) + "x")) << name << ": one byte more";
    EXPECT_FALSE(matchesStored(stored, "")) << name;
  }
}

TEST(Assets, IconHoldsSevenPngImagesFrom16To256) {
  auto icon = asset("Norvane.ico");
  ASSERT_TRUE(icon);
  const std::string* ico = &icon.value();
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
