#pragma once
// The exit text page: 80 x 25 cells of (code page 437 character, VGA attribute), 4,000 bytes,
// copied as it stands into colour text memory when the run ends.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kExitPageBytes = 4000;
extern const std::array<std::uint8_t, kExitPageBytes> exitPage;

// The seven attributes the page uses.
constexpr std::uint8_t kAttrBanner = 0x1B;      // bright cyan on blue: the banner's letters
constexpr std::uint8_t kAttrBannerEdge = 0x01;  // blue on black: between the letters, lower edge
constexpr std::uint8_t kAttrBody = 0x0F;        // white on black
constexpr std::uint8_t kAttrShadeStart = 0x09;  // bright blue: first letter of a word
constexpr std::uint8_t kAttrShadeMiddle = 0x0B; // bright cyan: second letter of a word
constexpr std::uint8_t kAttrRule = 0x08;        // dark grey: rules and colons
constexpr std::uint8_t kAttrHidden = 0x00;      // black on black: the gaps around headings
