#include "assets.h"

#include <windows.h>

#include <cstdint>

namespace norvane {
namespace {

constexpr int kIconResource = 1; // "1 ICON" in norvane.rc

std::string_view resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found); // not a handle to free: it lives as long as the module
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const char*>(data), SizeofResource(module, found)};
}

std::uint32_t readLe(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

void appendLe(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

// The exe carries the icon once, as its resource (for Explorer and the
// taskbar); the .ico file is put back together from the group directory and
// its images, laid out one after the other as the source file is.
std::optional<std::string> iconFromResources() {
  HMODULE self = GetModuleHandleW(nullptr);
  const std::string_view group = resourceBytes(self, MAKEINTRESOURCEW(kIconResource), RT_GROUP_ICON);
  constexpr std::size_t kHead = 6, kGroupEntry = 14, kFileEntry = 16;
  if (group.size() < kHead) return std::nullopt;
  const std::size_t count = readLe(group, 4, 2);
  if (group.size() < kHead + count * kGroupEntry) return std::nullopt;

  std::string directory(group.substr(0, kHead));
  std::string images;
  std::uint32_t offset = static_cast<std::uint32_t>(kHead + count * kFileEntry);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view entry = group.substr(kHead + i * kGroupEntry, kGroupEntry);
    const std::uint16_t id = static_cast<std::uint16_t>(readLe(entry, 12, 2));
    const std::string_view image = resourceBytes(self, MAKEINTRESOURCEW(id), RT_ICON);
    if (image.empty() || image.size() != readLe(entry, 8, 4)) return std::nullopt;
    directory.append(entry.substr(0, 12)); // size, colours, planes, depth, byte count
    appendLe(directory, offset, 4);
    images.append(image);
    offset += static_cast<std::uint32_t>(image.size());
  }
  return directory + images;
}

} // namespace norvane
