#pragma once
#include <cstdint>
// The calendar clock in whole seconds (DOS get time; the standard library's time()).
std::int32_t calendarSeconds();
