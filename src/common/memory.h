// The memory services: heap blocks and copies that end the program when
// memory runs out.
#pragma once

#include <cstddef>

// A new heap block of size bytes. When the heap cannot supply it, and no
// memory can be given back (GiveBackMemory): reports
// "Not Enough Memory!", closes every open file and ends with status 1.
void* AllocOrDie(size_t size);

// A heap copy of text, terminator included; ends the program like AllocOrDie.
char* DupOrDie(const char* text);

// The end of the program when memory has run out: the message, the
// out-of-memory hook (the driver's closes the tags file, keeping the lines
// written so far), exit status 1. Also the handler of a C++ allocation
// failure anywhere. On a thread where AllocationFailureThrows is set (a
// worker of a parallel run) it throws std::bad_alloc instead, for that
// thread to give up the work at hand: only the thread that drives the run
// ends it.
[[noreturn]] void DieOfMemory();
extern thread_local bool AllocationFailureThrows;

// Installs what is asked, on the thread that drives the run, before memory
// that ran out ends the run: true when it gave memory back, so that the
// allocation is tried again. None outside a parallel run.
void SetMemoryShortHook(bool (*giveBack)());

// Installs what is asked last, after the hook above, on the thread that
// drives the run: memory the run holds but does not need yet.
void SetMemorySpareHook(bool (*giveSpare)());

// Asks the hooks above for memory back; false when none was given.
bool GiveBackMemory();

// The handler of a C++ allocation failure: memory asked back once, else
// DieOfMemory.
void HandleAllocationFailure();

// Installs what DieOfMemory calls after its message: the files the run
// writes are closed there. None until the driver installs one.
void SetOutOfMemoryHook(void (*closeFiles)());
