#include "assets.h"

#include <LzmaDec.h>

#include <array>
#include <cstdlib>

namespace norvane {
namespace {

constexpr std::string_view kIconName = "Norvane.ico";

void* lzmaAlloc(void*, size_t size) { return std::malloc(size); }
void lzmaFree(void*, void* address) { std::free(address); }
ISzAlloc kLzmaAlloc = {lzmaAlloc, lzmaFree};

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

// Built by the compiler: no start-up work, and no guarded static.
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

} // namespace

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes)
    c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool matchesStored(const StoredAsset& stored, std::string_view bytes) {
  return bytes.size() == stored.size && crc32(bytes) == stored.crc;
}

Result<std::string> unpackAsset(const StoredAsset& stored) {
  if (stored.packed.size() < LZMA_PROPS_SIZE) return Error{"donnees tronquees"};
  std::string out(stored.size, '\0');
  const auto* props = reinterpret_cast<const Byte*>(stored.packed.data());
  SizeT outSize = out.size();
  SizeT inSize = stored.packed.size() - LZMA_PROPS_SIZE;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  // LZMA_FINISH_END: the stream's end mark must come right after the recorded size.
  const SRes rc = LzmaDecode(reinterpret_cast<Byte*>(out.data()), &outSize, props + LZMA_PROPS_SIZE, &inSize, props,
                             LZMA_PROPS_SIZE, LZMA_FINISH_END, &status, &kLzmaAlloc);
  if (rc == SZ_ERROR_INPUT_EOF || status == LZMA_STATUS_NEEDS_MORE_INPUT) return Error{"donnees tronquees"};
  if (rc == SZ_ERROR_MEM) return Error{"memoire insuffisante"};
  if (rc != SZ_OK) return Error{"donnees abimees (LZMA)"};
  if (status != LZMA_STATUS_FINISHED_WITH_MARK) {
    return Error{"taille inattendue (plus de " + std::to_string(stored.size) + " octets)"};
  }
  if (outSize != stored.size) {
    return Error{"taille inattendue (" + std::to_string(outSize) + " octets au lieu de " +
                 std::to_string(stored.size) + ")"};
  }
  if (inSize != stored.packed.size() - LZMA_PROPS_SIZE) return Error{"octets en trop apres les donnees"};
  if (crc32(out) != stored.crc) return Error{"donnees abimees (somme de controle)"};
  return out;
}

Result<std::string> asset(std::string_view name) {
  if (auto stored = storedAsset(name)) return unpackAsset(*stored);
  if (name == kIconName) {
    if (auto icon = iconFromResources()) return std::move(*icon);
  }
  return Error{"fichier absent du lanceur : " + std::string(name)};
}

} // namespace norvane
