#pragma once
// Image blits and fills through the bank window. Nothing clips: callers stay inside the screen.
#include <cstdint>

#include "res/image.h"

void drawImage(std::uint16_t x, std::uint16_t y, const Image* image);
// Pixels whose value equals the low byte of key leave the screen unchanged.
void drawImageKeyed(std::uint16_t x, std::uint16_t y, std::uint16_t key, const Image* image);
// Stores w and h in image, then copies the screen rectangle into its pixels.
void grabImage(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, Image* image);
void fillRect(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
              std::uint8_t colour);
void drawHLine(std::uint16_t x, std::uint16_t y, std::uint16_t n, std::uint8_t colour);
void drawVLine(std::uint16_t x, std::uint16_t y, std::uint16_t n, std::uint8_t colour);
