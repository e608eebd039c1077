// The sprites' index layout: an "animdesc" index of every "animdata" sprite,
// whose frames lie compressed in the sprite data file "animdata.pck".
#pragma once

#include <string>

struct GSprSource;

namespace GSprIndex {

// Writes the indices and "animdata.pck" (beside it, renamed over it when
// whole) and reopens the data file; answers how many sprites were written.
int Generate();
// Adds the sprite `name` (no folder, no extension) to the index layout: its
// inline file under "data/graphic/animdata", its ".inf" and ".snd" beside
// both files; its frames are appended to "animdata.pck" (made by Generate when
// there is none yet). False with `error` set when it was not written.
bool Add(const std::string& name, const GSprSource& source, std::string* error);
// Registers (and loads) every index sprite in the cache.
void PrecacheAll();

}  // namespace GSprIndex
