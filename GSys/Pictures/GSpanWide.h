// Copies for processors with AVX-512 (its byte and word instructions on
// 256- and 512-bit registers): 32 pixels move in one instruction, and a keyed
// copy stores only the kept pixels under a mask, so that it never reads the
// destination and a row needs no call of the C library.
#pragma once

struct GSpan;

// Whether the processor has them and they are allowed (GSpan_AllowWide).
bool GSpanWide_Available();
void GSpanWide_Copy(const GSpan& s);
void GSpanWide_KeyedCopy(const GSpan& s);
