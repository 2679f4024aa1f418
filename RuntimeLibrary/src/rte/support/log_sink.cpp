#include "rte/support/log_sink.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "rte/support/c_locale.h"

namespace tarnwick {
namespace {

// Importers format a message into a buffer of their own, often of 2000 characters.
constexpr std::size_t kMaxPieceLength = 1800;
constexpr std::size_t kMaxPieceIndentation = 100;

using FileName = std::array<char, 8000>;

// Written in the file copy for each byte that does not begin a character that XML allows.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at the start of `text` when it is the shortest form of a
// character of XML 1.0, else 0. Importers may pass names and texts in any encoding.
std::size_t xml_character_length(std::string_view text) {
  constexpr char32_t kShortestForm[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC0 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF8 ? 4
                                           : 0;
  if (length == 0 || length > text.size()) return 0;
  char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  const bool allowed = code == '\t' || code == '\n' || code == '\r' ||
                       (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                       (code >= 0x10000 && code <= 0x10FFFF);
  return allowed && code >= kShortestForm[length] ? length : 0;
}

FileName log_file_name(const rte_callbacks_t& callbacks) {
  FileName name{};
  if (callbacks.instance_name != nullptr && *callbacks.instance_name != '\0') {
    print_to(name, "%s_%s.xml", callbacks.model_name, callbacks.instance_name);
  } else {
    print_to(name, "%s_runtime_log.xml", callbacks.model_name);
  }
  // The importer chooses the instance name, which must not lead out of the working directory.
  std::ranges::replace_if(
      name, [](char c) { return c == '/' || c == '\\'; }, '_');
  return name;
}

// A piece ends after a word or a tag where it can.
std::string_view first_piece(std::string_view text) {
  if (text.size() <= kMaxPieceLength) return text;
  const std::string_view longest = text.substr(0, kMaxPieceLength);
  const std::size_t last_break = longest.find_last_of(" >");
  return last_break == std::string_view::npos ? longest : longest.substr(0, last_break + 1);
}

}  // namespace

LogSink::~LogSink() {
  if (log_file_) std::fputs("</RTELog>\n", log_file_.get());
}

void LogSink::create_log_file_if_needed() {
  int& wanted = rte_callbacks_->log_options.copy_log_to_file_flag;
  if (log_file_ || !wanted) return;
  const FileName name = log_file_name(*rte_callbacks_);
  log_file_.reset(std::fopen(name.data(), "we"));
  if (!log_file_) {
    std::fprintf(stderr, "Could not open runtime log file %s", name.data());
    wanted = 0;
    return;
  }
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RTELog category=\"info\">\n",
             log_file_.get());
}

void LogSink::deliver(const std::string& line, rte_log_category_t c, rte_log_category_t severest) {
  create_log_file_if_needed();
  if (log_file_) file_logger(line, c);
  if (line.size() <= kMaxPieceLength) {
    rte_callbacks_->emit_log(rte_callbacks_, c, severest, line.c_str());
  } else {
    emit_in_pieces(line, c, severest);
  }
}

void LogSink::file_logger(const std::string& line, rte_log_category_t c) {
  std::FILE* file = log_file_.get();
  if (c == logError) std::fputs("<!-- ERROR:   --> ", file);
  if (c == logWarning) std::fputs("<!-- WARNING: --> ", file);
  // A '#' is doubled only for the importer, to which a single one marks a value reference.
  for (std::string_view rest = line; !rest.empty();) {
    if (rest.starts_with("##")) {
      std::fputc('#', file);
      rest.remove_prefix(2);
    } else if (const std::size_t length = xml_character_length(rest)) {
      std::fwrite(rest.data(), 1, length, file);
      rest.remove_prefix(length);
    } else {
      std::fwrite(kReplacementCharacter.data(), 1, kReplacementCharacter.size(), file);
      rest.remove_prefix(1);
    }
  }
  std::fputc('\n', file);
  std::fflush(file);
}

void LogSink::emit_in_pieces(const std::string& line, rte_log_category_t c,
                             rte_log_category_t severest) {
  const std::size_t indentation = std::min(line.find_first_not_of(' '), kMaxPieceIndentation);
  std::array<char, kMaxPieceIndentation + kMaxPieceLength + 1> message;
  for (std::size_t start = 0; start < line.size();) {
    const std::string_view piece = first_piece(std::string_view(line).substr(start));
    char* text = std::fill_n(message.data(), start == 0 ? 0 : indentation, ' ');
    *std::ranges::copy(piece, text).out = '\0';
    rte_callbacks_->emit_log(rte_callbacks_, c, severest, message.data());
    start += piece.size();
  }
}

}  // namespace tarnwick
