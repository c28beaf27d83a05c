/*
 * Holds a swappable pointer to the current clock, falling back to a static system clock.
 */
#include "core/clock.h"

namespace {
const Clock s_systemClock;
const Clock *s_clock = &s_systemClock;
}

const Clock &Clock::instance()
{
    return *s_clock;
}

void Clock::setInstance(const Clock *clock)
{
    s_clock = clock ? clock : &s_systemClock;
}
