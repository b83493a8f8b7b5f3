/*
 * Text helpers for case folding, paths, durations, log tails, arguments and environment blocks.
 * They work on their arguments alone, with no system calls or changing shared state, so they can
 * be called in any order. Comparisons go through foldCase: samePath cleans both paths first, and
 * mergeEnvironment matches variable names with equalFold. Paths and quoting are handled byte by
 * byte, which works for UTF-8 because an ASCII separator, quote or blank never occurs inside a
 * longer sequence.
 */
#include "text.h"

#include <algorithm>
#include <array>

namespace norvane {
namespace {

// One code point folds to exactly one other, so a folding that expands, such as ß to ss, cannot be
// expressed here.
struct FoldPair {
  char32_t from;
  char32_t to;
};

// Must stay sorted by `from` in ascending order: foldCodePoint searches it by halves and would
// miss a misplaced entry.
constexpr FoldPair kFoldTable[] = {
#include "casefold_table.inc"
};

char32_t foldCodePoint(char32_t c) {
  auto it = std::lower_bound(std::begin(kFoldTable), std::end(kFoldTable), c,
                             [](const FoldPair& p, char32_t v) { return p.from < v; });
  // The search stops at the first entry not below c, which may belong to a later code point, hence
  // the equality test.
  if (it != std::end(kFoldTable) && it->from == c) return it->to;
  return c;
}

// Expects a valid code point, as decodeUtf8 delivers. U+00E9 takes the two-byte branch: 0xC0 | 3
// gives C3, 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
  auto b = static_cast<unsigned char>(text[i]);
  // The high bits of the first byte give the length: C3 >> 5 is 6, so 2. A continuation byte (80
  // to BF) or F8 and above matches nothing and gives 0.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  if (len == 1) {
    c = b;
    return 1;
  }
  // Keeps the lead byte's payload bits: the mask is 1F for length 2, 0F for 3 and 07 for 4.
  c = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(text[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3F);
  }
  // Smallest value that needs each length, indexed by len. It rejects overlong forms: C0 AF would
  // otherwise decode to 2F, a slash.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

bool isSep(char c) { return c == '/' || c == '\\'; }

} // namespace

std::string foldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    std::size_t len = decodeUtf8(text, i, c);
    if (len == 0) {
      // An invalid byte is copied unchanged and decoding resumes at the next one, so texts that
      // differ in such bytes still compare as different.
      out += text[i++];
      continue;
    }
    appendUtf8(out, foldCodePoint(c));
    i += len;
  }
  return out;
}

bool equalFold(std::string_view a, std::string_view b) { return foldCase(a) == foldCase(b); }

// Works on the text alone, without looking at the disk. Either separator is accepted and written
// as `sep`: "C:/a/./b/../c" with a backslash gives "C:\a\c".
std::string cleanPath(std::string_view path, char sep) {
  // Root: "X:" with or without a separator, "\\server\share", or one separator.
  std::string root;
  std::size_t i = 0;
  bool rooted = false;
  // A drive without a separator stays relative to that drive's current folder, so `rooted` remains
  // false and "C:.." keeps its dots.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    root = std::string(path.substr(0, 2));
    i = 2;
  }
  if (root.empty() && path.size() >= 3 && isSep(path[0]) && isSep(path[1]) && !isSep(path[2])) {
    // UNC: the server and share names belong to the root.
    std::size_t j = 2;
    int names = 0;
    root.assign(2, sep);
    while (j < path.size() && names < 2) {
      std::size_t start = j;
      while (j < path.size() && !isSep(path[j]))
        ++j;
      if (j == start) break;
      if (names == 1) root += sep;
      root.append(path.substr(start, j - start));
      ++names;
      while (j < path.size() && isSep(path[j]))
        ++j;
    }
    i = j;
    rooted = true;
  } else if (i < path.size() && isSep(path[i])) {
    root += sep;
    rooted = true;
  }

  std::vector<std::string_view> parts;
  std::size_t keepDotDot = 0; // leading ".." of a relative path
  while (i < path.size()) {
    while (i < path.size() && isSep(path[i]))
      ++i;
    std::size_t start = i;
    while (i < path.size() && !isSep(path[i]))
      ++i;
    std::string_view part = path.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Only a real name can be cancelled, not a ".." kept earlier: "a/../../b" drops a, keeps one
      // ".." and ends as "../b". In a rooted path a ".." above the root is dropped.
      if (parts.size() > keepDotDot) {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
        ++keepDotDot;
      }
      continue;
    }
    parts.push_back(part);
  }

  std::string out = root;
  // A UNC root ends without a separator, unlike "C:\", so its first part needs one in front.
  bool uncRoot = root.size() > 2 && isSep(root[0]) && isSep(root[1]);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0 || uncRoot) out += sep;
    out.append(parts[k]);
  }
  if (out.empty()) return ".";
  return out;
}

std::string joinPath(std::initializer_list<std::string_view> parts, char sep) {
  std::string joined;
  for (std::string_view p : parts) {
    // Skipping empty parts keeps an empty first one from making the result rooted: "" and "a" join
    // to "a".
    if (p.empty()) continue;
    if (!joined.empty()) joined += sep;
    joined.append(p);
  }
  if (joined.empty()) return "";
  return cleanPath(joined, sep);
}

std::string dirName(std::string_view path, char sep) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) {
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
    return "";
  }
  // The separator stays in the piece to be cleaned, so the parent of "C:\a" is "C:\" and not the
  // drive-relative "C:".
  std::string_view head = path.substr(0, cut + 1);
  return cleanPath(head, sep);
}

// Compares text only: links, short names and relative paths are not resolved.
bool samePath(std::string_view a, std::string_view b) {
  return foldCase(cleanPath(a, '\\')) == foldCase(cleanPath(b, '\\'));
}

// For values of 0 or more, since the zeros would go in front of a minus sign. A longer number is
// kept whole.
std::string zeroPadded(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

// For example 3,661,250,000,000 ns is 3,661,250 ms and gives "1h1m1.25s".
std::string durationText(std::int64_t ns) {
  if (ns < 0) ns = 0;
  // Rounds to the nearest millisecond, halves upwards: 499,999 ns gives "0s" and 500,000 ns gives
  // "1ms".
  std::int64_t ms = (ns + 500'000) / 1'000'000;
  if (ms == 0) return "0s";
  if (ms < 1000) return std::to_string(ms) + "ms";
  std::int64_t hours = ms / 3'600'000;
  std::int64_t minutes = ms / 60'000 % 60;
  std::int64_t seconds = ms / 1000 % 60;
  std::int64_t millis = ms % 1000;
  std::string out;
  if (hours > 0) out += std::to_string(hours) + "h";
  // Minutes appear after hours even when they are 0, as in "1h0m0s".
  if (hours > 0 || minutes > 0) out += std::to_string(minutes) + "m";
  out += std::to_string(seconds);
  if (millis > 0) {
    // Padding keeps the place value: 50 ms becomes ".050", then ".05". The loop ends because
    // millis has a digit other than 0.
    std::string f = "." + zeroPadded(millis, 3);
    while (f.back() == '0')
      f.pop_back();
    out += f;
  }
  out += "s";
  return out;
}

// The limit is 3 seconds, and exactly 3 seconds is no longer quick.
bool isQuickExit(std::int64_t ns) { return ns < 3'000'000'000; }

std::string tailText(std::string_view text, std::size_t n) {
  // Final line ends go first so that they do not count as lines: the last 2 of "a\nb\nc\n" are
  // "b\nc".
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  std::size_t first = pieces.size() > n ? pieces.size() - n : 0;
  std::string out;
  for (std::size_t k = first; k < pieces.size(); ++k) {
    if (k > first) out += '\n';
    out.append(pieces[k]);
  }
  return out;
}

Arguments scanArguments(const std::vector<std::string>& args, bool diagnostic) {
  Arguments a;
  a.diagnostic = diagnostic;
  for (const std::string& arg : args) {
    // Ends the scan: flags after it are ignored, while those already read stay set. Unknown
    // arguments are skipped.
    if (arg == "--uninstall") {
      a.uninstall = true;
      break;
    }
    if (arg == "--install")
      a.install = true;
    else if (arg == "--portable")
      a.portable = true;
    else if (arg == "-diagnostic" || arg == "--diagnostic")
      a.diagnostic = true;
  }
  return a;
}

bool diagnosticFromEnv(const std::optional<std::string>& value) { return value == "1"; }

std::string_view envName(std::string_view entry) {
  // Starts at 1 because Windows keeps entries such as "=C:=C:\dir", whose name itself begins with
  // an equals sign.
  std::size_t eq = entry.find('=', 1);
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

std::vector<std::string> mergeEnvironment(const std::vector<std::string>& base,
                                          const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::string> out;
  out.reserve(base.size() + added.size());
  for (const std::string& entry : base) {
    std::string_view name = envName(entry);
    // Windows ignores case in variable names, so an inherited "Path" must give way to an added
    // "PATH" instead of standing beside it.
    bool replaced = std::any_of(added.begin(), added.end(), [&](const auto& kv) { return equalFold(name, kv.first); });
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, value] : added)
    out.push_back(name + "=" + value);
  return out;
}

std::string quoteArgument(std::string_view arg) {
  // An empty argument needs quotes, or it would vanish from the command line. Without blanks or
  // quotes, backslashes are literal and the text can go out unchanged.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  // Backslashes seen but not yet written, since their number depends on what follows: one before a
  // quote becomes three, one at the end becomes two, and one before another character stays
  // single.
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are escaped, then the quote itself.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so they stay literal.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string buildCommandLine(std::string_view program, const std::vector<std::string>& args) {
  // The program name is read up to the next quote or blank, without escapes.
  std::string line;
  if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
    // Appended piece by piece: GCC 12 warns (falsely) about operator+ here.
    line += '"';
    line.append(program);
    line += '"';
  } else {
    line = std::string(program);
  }
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteArgument(arg);
  }
  return line;
}

bool isAbsolutePath(std::string_view path, char sep) {
  if (sep == '/') return !path.empty() && path.front() == '/';
  // "C:x" and "\x" do not count as absolute, because they depend on the current folder or drive.
  if (path.size() >= 3 && path[1] == ':' && isSep(path[2])) {
    char drive = path[0];
    return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  }
  // A UNC path needs a server name after the two separators.
  return path.size() > 2 && isSep(path[0]) && isSep(path[1]) && !isSep(path[2]);
}

// Adds no quotes, so an argument with a blank cannot be told from two; buildCommandLine makes the
// form a process can be started with.
std::string joinArgs(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

std::string trimSpace(std::string_view text) {
  // A fixed list, because std::isspace depends on the locale and is undefined for negative char
  // values, which UTF-8 bytes can be.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

} // namespace norvane
