#include "assets.h"

#include <zlib.h>

namespace norvane {
namespace {

constexpr std::string_view kIconName = "Norvane.ico";

// Closes the inflate state however the inflation ends.
struct InflateStream {
  z_stream z{};
  bool open = false;
  ~InflateStream() {
    if (open) inflateEnd(&z);
  }
};

} // namespace

Result<std::string> inflateAsset(const StoredAsset& stored) {
  std::string out(stored.size, '\0');
  InflateStream s;
  // 16 + MAX_WBITS: a gzip stream only, whose trailer carries the CRC-32 and
  // the length of the data, so damage anywhere is caught.
  if (inflateInit2(&s.z, 16 + MAX_WBITS) != Z_OK) return Error{"decompression impossible"};
  s.open = true;
  s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.gzip.data()));
  s.z.avail_in = static_cast<uInt>(stored.gzip.size());
  s.z.next_out = reinterpret_cast<Bytef*>(out.data());
  s.z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&s.z, Z_FINISH);
  if (rc == Z_DATA_ERROR) return Error{std::string("donnees abimees (") + (s.z.msg ? s.z.msg : "zlib") + ")"};
  if (rc != Z_STREAM_END) {
    // Input used up before the end: truncated; output full: longer than recorded.
    if (s.z.avail_in == 0) return Error{"donnees tronquees"};
    return Error{"taille inattendue (plus de " + std::to_string(stored.size) + " octets)"};
  }
  if (s.z.total_out != stored.size) {
    return Error{"taille inattendue (" + std::to_string(s.z.total_out) + " octets au lieu de " +
                 std::to_string(stored.size) + ")"};
  }
  if (s.z.avail_in != 0) return Error{"octets en trop apres les donnees"};
  return out;
}

Result<std::string> asset(std::string_view name) {
  if (auto stored = storedAsset(name)) return inflateAsset(*stored);
  if (name == kIconName) {
    if (auto icon = iconFromResources()) return std::move(*icon);
  }
  return Error{"fichier absent du lanceur : " + std::string(name)};
}

} // namespace norvane
