// Picks from the unit's log what a user can act on, and strips its markup.
#include "host/readable_log.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace tarnwick::host {
namespace {

template <class Replacement>
std::string replace_matches(const std::string& text, const char* pattern,
                            const Replacement& replacement) {
  const std::regex expression(pattern);
  std::string result;
  auto rest = text.begin();
  for (std::smatch match; std::regex_search(rest, text.end(), match, expression);) {
    result += match.prefix().str() + replacement(match);
    rest = match.suffix().first;
  }
  return result.append(rest, text.end());
}

std::string replace_all(const std::string& text, const char* pattern, const char* replacement) {
  return std::regex_replace(text, std::regex(pattern), replacement);
}

// A value keeps its name, unless it is the message itself. Every other tag goes, but for that of a
// domain warning, which is all that tells what happened to the expression.
std::string without_markup(std::string text) {
  text = replace_all(text, R"re(<(\w+) category="\w+">(?=<value name="(exp|func)"))re", "$1: ");
  text = replace_all(text, R"re(<value name="(?:msg|message)"[^>]*>"?(.*?)"?</value>)re", "$1");
  text = replace_all(text, R"re(<\w+ name="([^"]*)"[^>]*>)re", "$1 = ");
  return replace_all(text, "<[^>]*>", "");
}

// "#r12#" refers to the real variable 12. A doubled '#' is a literal one.
std::string with_names(const std::string& text, const Description& description) {
  return replace_matches(text, R"re(##|"?#([ribs])(\d{1,10})#"?)re", [&](const std::smatch& match) {
    if (!match[1].matched) return std::string("#");
    const auto type = static_cast<VariableType>(*match[1].first);
    const auto reference = static_cast<fmi2ValueReference>(std::stoul(match[2]));
    const Variable* variable = description.find(type, reference);
    return variable != nullptr ? variable->name : match.str();
  });
}

std::string with_short_numbers(const std::string& text) {
  return replace_matches(text, R"(\d\.\d{14,16}E[-+]\d+)", [](const std::smatch& match) {
    std::ostringstream number;
    number << parse_value(VariableType::kReal, match.str()).value_or(0);
    return number.str();
  });
}

std::string unescaped(std::string text) {
  // The ampersand comes last, so that what it restores is not read again.
  constexpr std::pair<const char*, const char*> kEscapes[] = {
      {"&#10;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;|\"\"", "\""}, {"&amp;", "&"}};
  for (const auto& [escape, meaning] : kEscapes) text = replace_all(text, escape, meaning);
  return text;
}

// A message opens with its category. Of the details indented below it, which are mostly a solver's
// last iterate, only the bounds that stopped the solver tell a user what to change.
bool matters_to_user(const LogLine& line) {
  const auto has = [&line](const char* text) { return line.text.find(text) != std::string::npos; };
  if (line.status == fmi2OK) return false;
  const bool is_detail = line.text.starts_with(' ') && !has(" category=");
  return !is_detail || has("Possible reason") || has("name=\"variables_");
}

}  // namespace

std::string readable(std::string_view line, const Description& description) {
  const std::string text =
      unescaped(with_short_numbers(with_names(without_markup(std::string(line)), description)));
  return replace_all(replace_all(text, " +", " "), "^ | $", "");
}

std::vector<std::string> problems_in(const std::vector<LogLine>& log,
                                     const Description& description) {
  std::vector<std::string> problems;
  for (const LogLine& line : log) {
    if (!matters_to_user(line)) continue;
    std::string text = readable(line.text, description);
    if (!text.empty() && std::ranges::find(problems, text) == problems.end()) {
      problems.push_back(std::move(text));
    }
  }
  return problems;
}

}  // namespace tarnwick::host
