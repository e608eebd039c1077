// The sprites' index layout: an "animdesc" index of every "animdata" sprite,
// whose frames lie compressed in the sprite data file "animdata.pck".
#pragma once

namespace GSprIndex {

// Writes the indices and "animdata.pck" (beside it, renamed over it when
// whole) and reopens the data file; answers how many sprites were written.
int Generate();
// Registers (and loads) every index sprite in the cache.
void PrecacheAll();

}  // namespace GSprIndex
