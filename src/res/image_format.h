#pragma once
// The stored forms of picture and palette members, and the in-memory Image record's header.
// Picture member: 16-bit width, 16-bit height, then tokens until the pixel area is full: a byte
// other than 0xFF is one pixel; 0xFF, a 16-bit count n and a value byte are n pixels of it;
// 0xFF and a count of 0 are one pixel 0xFF.
#include <cstddef>
#include <cstdint>
#include <span>

#include "res/member_cursor.h"

// A record is at most 65,535 bytes, so width x height is at most this.
constexpr std::uint32_t kMaxImagePixels = 65531;
constexpr std::uint32_t kImageHeaderBytes = 4;
constexpr std::uint8_t kRunMarker = 0xFF;
constexpr std::uint32_t kMaxRun = 0xFFFF;
constexpr std::size_t kPaletteBytes = 768;

// Writes width and height as the first four bytes of an Image record.
void encodeImageHeader(std::span<std::uint8_t, kImageHeaderBytes> out, std::uint16_t width,
                       std::uint16_t height);
// Reads a picture member's width and height; 0 when width x height is above kMaxImagePixels,
// which a record cannot hold (a member cut short reads 0xFFFF for each missing word).
int decodeImageSize(MemberCursor* cursor, std::uint16_t* width, std::uint16_t* height);
// Fills pixels from the tokens that follow the size. Every token writes at least one pixel, so
// this ends even on a member cut short: the end's -1 reads as a run of 0xFFFF pixels of 0xFF.
void decodeImagePixels(MemberCursor* cursor, std::span<std::uint8_t> pixels);
// Bytes enough for any picture code of pixelCount pixels.
constexpr std::size_t imageCodeCapacity(std::size_t pixelCount) {
    return kImageHeaderBytes + 3 * pixelCount;
}
// The picture member of width x height pixels into out (at least imageCodeCapacity bytes),
// using a run wherever it is shorter than the literals; returns the bytes written.
std::size_t encodeImage(std::uint16_t width, std::uint16_t height, ByteSpan pixels,
                        std::span<std::uint8_t> out);

// A palette member's 768 bytes; a member cut short gives 0xFF for every missing component (the
// low byte of -1).
void decodePalette(MemberCursor* cursor, std::span<std::uint8_t, kPaletteBytes> rgb);
