// The grammar of log messages: text, with `name: conversion` pairs inside angle brackets.

#include <span>
#include <string_view>
#include <variant>

#include "rte/support/c_locale.h"
#include "rte/support/log.h"
#include "rte/support/log_renderer.h"

namespace tarnwick {
namespace {

constexpr std::string_view kIntegerConversions = "diuIR";
constexpr std::string_view kRealConversions = "eEfFgG";
constexpr std::string_view kVrefTypes = "ribs";

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

class FormatRenderer {
 public:
  FormatRenderer(rte_log_t& log, rte_log_node_t parent, rte_log_category_t c,
                 std::string_view format, std::span<const LogValue> values)
      : log_(log), parent_(parent), c_(c), rest_(format), values_(values) {}

  void render() {
    while (!rest_.empty()) {
      if (!accept("<")) {
        log_.buffer_text_char(take());
      } else if (!render_brackets()) {
        log_.logging_error("rte_log_fmt: format string ended while inside angle brackets.");
        return;
      }
    }
  }

 private:
  // True when the closing bracket was reached.
  bool render_brackets() {
    while (!rest_.empty()) {
      if (accept(">")) return true;
      if (is_space(rest_.front()) || rest_.front() == ',') {
        log_.buffer_text_char(take());
      } else if (const char* error = render_attribute()) {
        log_.logging_error(error);
        return false;
      }
    }
    return false;
  }

  // Returns what is wrong with the attribute, or null.
  const char* render_attribute() {
    const std::string_view name = take_while(is_word_character);
    if (name.empty()) return "rte_log_fmt: unknown format character";
    take_while(is_space);
    if (!accept(":")) return "rte_log_fmt: expected ':'";
    take_while(is_space);

    if (accept("%")) {
      const char conversion = take();
      if (conversion != 's' && !is_one_of(conversion, kIntegerConversions) &&
          !is_one_of(conversion, kRealConversions)) {
        return "rte_log_fmt: unknown format specifier";
      }
      const rte_log_node_t leaf =
          log_.enter_leaf(parent_, c_, "value", name, index_flag(conversion));
      write_value(conversion, next_value());
      log_.leave(leaf);
      return nullptr;
    }
    if (accept("#")) {
      const char type = take();
      if (!is_one_of(type, kVrefTypes)) return "rte_log_fmt: unknown vref type";
      if (!accept("%d#")) return "rte_log_fmt: expected '#<type>%d#'";
      const rte_log_node_t leaf = log_.enter_leaf(parent_, c_, "value", name);
      const LogValue vref = next_value();
      if (const auto* integer = std::get_if<long long>(&vref.value)) {
        log_.vref_value(type, *integer);
      }
      log_.leave(leaf);
      return nullptr;
    }
    return "rte_log_fmt: expected '%' or '#'";
  }

  // A number takes the form that its conversion asks for; a text is always a text.
  void write_value(char conversion, const LogValue& argument) {
    if (const auto* text = std::get_if<std::string_view>(&argument.value)) {
      log_.string_value(*text);
    } else if (const auto* real = std::get_if<double>(&argument.value)) {
      if (is_one_of(conversion, kIntegerConversions)) return log_.integer_value(to_int(*real));
      log_.real_value(*real);
    } else if (const auto* integer = std::get_if<long long>(&argument.value)) {
      if (!is_one_of(conversion, kRealConversions)) return log_.integer_value(*integer);
      log_.real_value(static_cast<double>(*integer));
    }
  }

  LogValue next_value() { return next_ < values_.size() ? values_[next_++] : "(missing)"; }

  // The next character, or '\0' at the end of the format.
  char take() {
    if (rest_.empty()) return '\0';
    const char c = rest_.front();
    rest_.remove_prefix(1);
    return c;
  }

  std::string_view take_while(bool (*belongs)(char)) {
    std::size_t length = 0;
    while (length < rest_.size() && belongs(rest_[length])) ++length;
    const std::string_view taken = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return taken;
  }

  bool accept(std::string_view token) {
    if (!rest_.starts_with(token)) return false;
    rest_.remove_prefix(token.size());
    return true;
  }

  rte_log_t& log_;
  rte_log_node_t parent_;
  rte_log_category_t c_;
  std::string_view rest_;
  std::span<const LogValue> values_;
  std::size_t next_ = 0;
};

}  // namespace

void render_log_format(rte_log_t* log, rte_log_node_t node, rte_log_category_t c,
                       const char* format, std::span<const LogValue> values) {
  if (log->start_text(c)) FormatRenderer(*log, node, c, format, values).render();
}

}  // namespace tarnwick
