#pragma once

// The files the launcher carries, embedded at build time gzip-compressed and
// inflated on use; what comes out is the asset byte for byte, or an error.

#include "error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// An asset as it lies in the exe: a gzip stream and the size it inflates to.
struct StoredAsset {
  std::string_view gzip;
  std::size_t size = 0;
};

// The stored form of the asset with this file name (generated at build time);
// nullopt when the build carries no such asset.
std::optional<StoredAsset> storedAsset(std::string_view name);

// The bytes a stored asset holds. A stream that is damaged, truncated, or
// does not inflate to exactly the recorded size gives an error.
Result<std::string> inflateAsset(const StoredAsset& stored);

// Contents of the asset with this file name (for example "Ostrelle.ps1",
// "Norvane.ico"); an error when the build carries no such asset or its stored
// bytes are damaged.
Result<std::string> asset(std::string_view name);

// The icon file rebuilt from the exe's own icon resource, where the platform
// has one (the Windows build carries the icon there only); nullopt elsewhere.
std::optional<std::string> iconFromResources();

} // namespace norvane
