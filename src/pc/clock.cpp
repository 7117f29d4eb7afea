/*
 * Passes on the host's calendar seconds unchanged and keeps no state.
 */
#include "pc/clock.h"

#include "pc/host_hooks.h"

std::int32_t calendarSeconds() {
    return hostCalendarSeconds();
}
