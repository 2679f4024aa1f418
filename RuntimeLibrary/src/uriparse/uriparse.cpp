// Takes a URI apart from the outside in: scheme, fragment, query, path, and last the authority.
#include "uriparse/uriparse.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tarnwick {
namespace {

using Part = std::optional<std::string_view>;

struct Parts {
  Part scheme, user, passwd, host, port, path, query, fragment;
};

// Cuts `text` at the first `delimiter` from position `from` on, and returns what followed it.
Part cut_at(std::string_view& text, char delimiter, std::size_t from = 0) {
  const std::size_t position = text.find(delimiter, from);
  if (position == std::string_view::npos) return std::nullopt;
  const std::string_view tail = text.substr(position + 1);
  text = text.substr(0, position);
  return tail;
}

// A host in brackets is an IPv6 address, whose colons do not begin the port.
void split_host_and_port(std::string_view text, Parts& parts) {
  parts.port = cut_at(text, ':', text.starts_with('[') ? text.find(']') : 0);
  parts.host = text;
}

void split_authority(std::string_view authority, Parts& parts) {
  if (const Part server = cut_at(authority, '@')) {
    parts.passwd = cut_at(authority, ':');
    parts.user = authority;
    split_host_and_port(*server, parts);
  } else if (!authority.empty()) {
    split_host_and_port(authority, parts);
  }
}

// `text` is what follows the scheme's colon.
void split_after_scheme(std::string_view text, Parts& parts) {
  parts.fragment = cut_at(text, '#');
  parts.query = cut_at(text, '?');
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t path_start = std::min(text.find('/'), text.size());
    split_authority(text.substr(0, path_start), parts);
    text.remove_prefix(path_start);
  }
  if (!text.empty()) parts.path = text;
}

void store(const Parts& parts, uri& record) {
  char* next = record.buf.data();
  const auto copy = [&next](const Part& part) -> const char* {
    if (!part) return nullptr;
    const char* const start = next;
    next = std::copy(part->begin(), part->end(), next);
    *next++ = '\0';
    return start;
  };
  record.scheme = copy(parts.scheme);
  record.user = copy(parts.user);
  record.passwd = copy(parts.passwd);
  record.host = copy(parts.host);
  record.port = copy(parts.port);
  record.path = copy(parts.path);
  record.query = copy(parts.query);
  record.fragment = copy(parts.fragment);
}

}  // namespace

int uriparse(const char* text, uri* parts) {
  std::string_view scheme = std::string_view(text).substr(0, kMaxUriLength);
  const Part rest = cut_at(scheme, ':');
  if (!rest) return 0;
  if (!rest->empty() && rest->find_first_of("/?#") != 0) return 1;

  Parts found{.scheme = scheme};
  split_after_scheme(*rest, found);
  store(found, *parts);
  return 0;
}

}  // namespace tarnwick
