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
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::fputc(line[i], file);
    if (line[i] == '#' && line[i + 1] == '#') ++i;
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
