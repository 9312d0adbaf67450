// What lets the headers a host includes compile as C (C99 and later) as well as C++: a layout
// check that both languages understand. The headers give C linkage with the usual
// `#ifdef __cplusplus` guard, declare every record as a typedef'd struct, and keep
// C++-only forms behind the same guard.
#pragma once

// DGN_STATIC_ASSERT(condition): the build stops when a record's layout is not the one pinned.
#if defined(__cplusplus)
#define DGN_STATIC_ASSERT(condition) static_assert(condition, #condition)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define DGN_STATIC_ASSERT(condition) _Static_assert(condition, #condition)
#else
// C99: an array of -1 elements does not compile; the same declaration may repeat any number
// of times, and declares nothing that takes space.
#define DGN_STATIC_ASSERT(condition) extern char dgnStaticAssert[(condition) ? 1 : -1]
#endif
