#pragma once

// The files the launcher carries, embedded at build time LZMA-compressed and
// unpacked on use; what comes out is the asset byte for byte, or an error.

#include "error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// An asset as it lies in the exe: the LZMA properties (5 bytes) and stream,
// ended by its end mark, with the size and CRC-32 of the plain bytes.
struct StoredAsset {
  std::string_view packed;
  std::size_t size = 0;
  std::uint32_t crc = 0;
};

// The stored form of the asset with this file name (generated at build time);
// nullopt when the build carries no such asset.
std::optional<StoredAsset> storedAsset(std::string_view name);

// The bytes a stored asset holds. A stream that is damaged, truncated, does
// not unpack to exactly the recorded size or whose bytes fail the CRC gives an
// error.
Result<std::string> unpackAsset(const StoredAsset& stored);

// Contents of the asset with this file name (for example "Ostrelle.ps1",
// "Norvane.ico"); an error when the build carries no such asset or its stored
// bytes are damaged.
Result<std::string> asset(std::string_view name);

// The CRC-32 (as gzip and zip compute it) of these bytes.
std::uint32_t crc32(std::string_view bytes);

// True when these bytes are the stored asset's (same size and CRC-32), so a
// file that holds them need not be unpacked and written again.
bool matchesStored(const StoredAsset& stored, std::string_view bytes);

// The icon file rebuilt from the exe's own icon resource, where the platform
// has one (the Windows build carries the icon there only); nullopt elsewhere.
std::optional<std::string> iconFromResources();

} // namespace norvane
