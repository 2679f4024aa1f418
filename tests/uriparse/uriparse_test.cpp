// The parts of URIs, and percent escapes.
#include "uriparse/uriparse.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "uriparse/file_uri.h"
#include "uriparse/percent_encoding.h"

namespace tarnwick::test {
namespace {

// The eight parts in order, each followed by '|', with '-' for an absent one.
std::string parts_of(const std::string& text) {
  uri parts;
  // This result holds no '|', so it cannot be mistaken for a list of parts.
  if (uriparse(text.c_str(), &parts) != 0) return "refused";
  std::string all;
  for (const char* part : {parts.scheme, parts.user, parts.passwd, parts.host, parts.port,
                           parts.path, parts.query, parts.fragment}) {
    // An empty part would leave nothing before its '|', so the text tells it from an absent one.
    all += part != nullptr ? part : "-";
    all += '|';
  }
  return all;
}

// Colons inside the brackets of [::1] start no port, and after the path has begun ':' and '@' are
// plain characters. A '?' behind '#' belongs to the fragment. An empty authority gives an absent
// host, and a text without a colon is accepted with every part absent.
TEST(UriParse, SplitsAUriIntoItsParts) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"file://u:w@h:21/p?q#f", "file|u|w|h|21|/p|q|f|"},
      {"file://u@h/p", "file|u|-|h|-|/p|-|-|"},
      {"file://srv:8080/x", "file|-|-|srv|8080|/x|-|-|"},
      {"file://[::1]:80/x", "file|-|-|[::1]|80|/x|-|-|"},
      {"file://u@[::1]", "file|u|-|[::1]|-|-|-|-|"},
      {"file:///a:b/c@d%20", "file|-|-|-|-|/a:b/c@d%20|-|-|"},
      {"file:/x#f?g", "file|-|-|-|-|/x|-|f?g|"},
      {"file:/", "file|-|-|-|-|/|-|-|"},
      {"file://h?q/r", "file|-|-|h|-|-|q/r|-|"},
      {"file:?q", "file|-|-|-|-|-|q|-|"},
      {"file:", "file|-|-|-|-|-|-|-|"},
      {"file", "-|-|-|-|-|-|-|-|"},
      {"abc:x", "refused"},
  };
  for (const auto& [text, parts] : cases) EXPECT_EQ(parts_of(text), parts) << text;
}

// The start has 16 characters, so kMaxUriLength - 16 of the f's remain: the limit counts the whole
// URI, and the excess is cut rather than refused.
TEST(UriParse, DropsTheEndOfAnOverlongUri) {
  const std::string start = "s://u:w@h:1/p?q#";
  EXPECT_EQ(parts_of(start + std::string(2 * kMaxUriLength, 'f')),
            "s|u|w|h|1|/p|q|" + std::string(kMaxUriLength - start.size(), 'f') + "|");
}

// Scheme and localhost match in any case. The path comes back unchanged, with its escapes, '?' and
// '#' kept.
TEST(FileUri, NamesALocalPathWithOrWithoutAnAuthority) {
  const std::vector<std::pair<const char*, const char*>> local{
      {"file:///a/b", "/a/b"},
      {"file:/a/b", "/a/b"},
      {"file://localhost/a", "/a"},
      {"FILE://LocalHost/a%20b/", "/a%20b/"},
      {"File:/", "/"},
      {"file:///", "/"},
      {"file:////srv/a", "//srv/a"},
      {"file://\\a", "\\a"},
      {"file://LOCALHOST\\a", "\\a"},
      {"file:/a?q#f", "/a?q#f"},
  };
  for (const auto& [text, path] : local) EXPECT_EQ(local_file_path(text), path) << text;

  // A user or port rules out even localhost, and an escaped host name is not decoded before it is
  // compared.
  for (const char* text :
       {"", "/a", "file:", "file:a", "file:\\a", "file://", "file://localhost", "file://host/a",
        "file://localhost:80/a", "file://u@localhost/a", "file://localhost.example/a",
        "file://local%68ost/a", "files:///a", "fil:/a", "http:///a", "xfile:///a"}) {
    EXPECT_EQ(local_file_path(text), std::nullopt) << text;
  }
}

TEST(PercentEncoding, TakesExactlyTwoHexadecimalDigits) {
  // Only the first two characters count: "20" is 0x20, a space, and the 1 is ignored.
  EXPECT_EQ(decode_percent_escape("201"), ' ');
  EXPECT_EQ(decode_percent_escape("cF"), '\xcf');
  // strtol would accept the sign, the blank or the 0x prefix in the last four.
  for (const char* digits : {"", "2", "2z", "z2", "-1", "+1", " 1", "0x"}) {
    EXPECT_EQ(decode_percent_escape(digits), std::nullopt) << digits;
  }
}

}  // namespace
}  // namespace tarnwick::test
