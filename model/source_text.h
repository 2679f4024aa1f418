// The source texts that domain warnings and assertions quote. Each is written once, for tank_vl,
// and the compiler makes those of the other tanks:
//
//   tank.divide(1, tank.T_amb(), "1 / tank_vl.T_amb"_text)
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "model/variable.h"

namespace tarnwick::model {

using SourceText = PerTank<const char*>;

template <std::size_t N>
struct TextLiteral {
  constexpr TextLiteral(const char (&text)[N]) { std::copy_n(text, N, characters.begin()); }

  // The names of the tanks are equally long, so one can overwrite another.
  constexpr TextLiteral for_tank(TankId tank) const {
    const std::string_view written = kTankNames[kTankVl];
    TextLiteral copy = *this;
    for (std::size_t at = 0; at + written.size() < N; ++at) {
      if (std::equal(written.begin(), written.end(), characters.begin() + at)) {
        std::copy_n(kTankNames[tank], written.size(), copy.characters.begin() + at);
      }
    }
    return copy;
  }

  std::array<char, N> characters{};
};

template <TextLiteral text>
inline constexpr std::array kTextCopies{text, text.for_tank(kTankVr), text.for_tank(kTankMl),
                                        text.for_tank(kTankMr)};

template <TextLiteral text>
inline constexpr SourceText kSourceText{
    kTextCopies<text>[kTankVl].characters.data(), kTextCopies<text>[kTankVr].characters.data(),
    kTextCopies<text>[kTankMl].characters.data(), kTextCopies<text>[kTankMr].characters.data()};

template <TextLiteral text>
constexpr const SourceText& operator""_text() {
  return kSourceText<text>;
}

}  // namespace tarnwick::model
