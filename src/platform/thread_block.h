// A small block of memory that each thread has of its own, zeroed when the
// thread starts. The scanner keeps there what it reads at every character
// and every token (the current frame, the pushed-back character, the
// recording of a scan ahead), so the block's address is found inline, in a
// few instructions, on every host.
#pragma once

#include <cstddef>

constexpr size_t kThreadBlockBytes = 32;

#if defined(_WIN32)

// MinGW's compiler reaches a thread_local variable through a library call at
// every use. The block lies instead in the program's own TLS section, of
// which the loader gives every thread a copy: the thread's copies are listed
// at gs:[0x58], the program's at _tls_index, and the block lies in it as far
// from the section's start as its template lies from _tls_start.
extern "C" unsigned long _tls_index;
extern "C" char _tls_start;
extern unsigned char ThreadBlockTemplate[kThreadBlockBytes];

inline void* PlatformThreadBlock() {
  char** copies;
  __asm__("movq %%gs:0x58, %0" : "=r"(copies));
  return copies[_tls_index] + (reinterpret_cast<char*>(ThreadBlockTemplate) - &_tls_start);
}

#else

struct alignas(16) ThreadBlock {
  unsigned char bytes[kThreadBlockBytes];
};
extern thread_local ThreadBlock ThisThreadBlock;

inline void* PlatformThreadBlock() { return ThisThreadBlock.bytes; }

#endif
