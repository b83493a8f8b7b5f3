#pragma once

// The files the launcher carries, embedded at build time byte for byte.

#include <optional>
#include <string_view>

namespace norvane {

// Contents of the asset with this file name (for example "Ostrelle.ps1",
// "Norvane.ico"), nullopt when the build carries no such asset.
std::optional<std::string_view> asset(std::string_view name);

} // namespace norvane
