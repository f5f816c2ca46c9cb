// The platform seam: the file, directory, console and keyboard services the
// system calls, and the traits of the host it runs on. One set of source
// files per host implements it (files_posix.cpp and console_posix.cpp on
// POSIX); the build picks them. Nothing above this folder asks which host it
// is on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Host traits ---------------------------------------------------------

// Longest texts a path and its parts may hold. SplitPath cuts each part to
// these; paths that would not fit are never opened.
struct PathLimits {
  size_t path;       // characters of a path looked at
  size_t directory;  // directory with its closing separator
  size_t base;       // base name
  size_t extension;  // extension with its dot
};

// The limits of MS-DOS names, kept so that the splitting rules can be tested
// with them: 79 path (80 characters looked at), 65, 8 and 4.
extern const PathLimits kDosPathLimits;

// The limits a run uses on this host.
const PathLimits& HostPathLimits();

// The separator the system appends to a directory ('/' on POSIX, '\' on
// Windows).
char HostSeparator();

// True when the last byte of a directory text is a separator in the sense of
// "already ends in one" on this host (POSIX and Windows: '/' or '\').
bool HostEndsInSeparator(const char* text, size_t length);

// True when the directory search hands names on as the host spells them,
// so that entries differing only in case are different files (POSIX);
// false when the caller folds them to lower case as the system's own paths
// are (Windows, whose file systems ignore case).
bool HostKeepsListedSpelling();

// True when a command-line argument is a switch on this host. On POSIX:
// its first byte is '-', or its first byte is '/' and it holds no further
// '/'. On Windows: its first byte is '/' or '-'.
bool HostIsSwitch(const char* argument);

// ---- Process -------------------------------------------------------------

// Called once at the start of main: console encoding, terminal mode for the
// keyboard, and the handlers that restore the terminal on SIGINT and SIGTERM.
void PlatformStart();

// The command-line arguments as the system's bytes, given main's own. On
// Windows they are taken from the wide command line and converted with code
// page 932, as every path is, whatever the ANSI code page; an argument with
// no Shift-JIS spelling becomes the empty text, which names no file. On
// POSIX main's arguments stay as they are. The vector lives for the run.
void PlatformArguments(int& argc, char**& argv);

// Flushes the console, restores the terminal and ends the process with the
// low byte of status. Never returns.
[[noreturn]] void PlatformExit(int status);

// The current drive and directory as the host spells it, without a
// trailing separator unless it is the root. False when it cannot be had.
bool PlatformCurrentDirectory(std::string& out);

// The directory of the running executable with its closing separator, for
// when the first argument holds no directory (found through PATH).
bool PlatformExecutableDirectory(std::string& out);

// ---- Memory --------------------------------------------------------------

// A zeroed block of size bytes for a large table that is read at random
// (the index of a list of millions of names), laid out so that the host can
// back it with large pages; nullptr when memory runs out. Released with
// PlatformFreeTable.
void* PlatformAllocTable(size_t size);
void PlatformFreeTable(void* block, size_t size);

// Gives the host back the pages of a table block of size bytes past its
// first keep bytes, where the host can give part of a block back; false
// when nothing was given. The block is never released after.
bool PlatformShrinkTable(void* block, size_t size, size_t keep);

// From now on, large heap blocks (the whole text of a file, which one
// thread reads and another frees) go back to the host when freed, rather
// than staying with the allocator for the rest of the run; under a limit on
// address space, smaller ones too, and no thread holds address space of its
// own in the allocator.
void PlatformReturnLargeBlocks();

// Gives the free memory at the end of the heap back to the host, so that
// the address space it held can be mapped again (a run gone serial for want
// of memory then has what the serial run would have).
void PlatformTrimHeap();

// ---- Files ---------------------------------------------------------------
// Every path goes through the host's view: on POSIX, a backslash (not the
// second byte of a Shift-JIS character) is a separator, a drive names no
// file, and a path that does not exist as given is resolved component by
// component without regard to the case of ASCII letters (exact spelling
// first, else the first match in byte order).

// True when an entry of that name exists (a file or a directory).
bool PlatformExists(const char* path);

// Opens a regular file for reading in binary, without blocking on FIFOs or
// devices (those are never opened). Returns a handle >= 0, or -1.
int PlatformOpenRead(const char* path);

// Opens a file the user named to be read once from start to end (a response
// file): a regular file, and on POSIX also a pipe or a terminal, read as a
// stream to its end; a terminal gives its lines as typed, with echo, until
// its end-of-file key. Returns a handle >= 0, or -1 (devices and anything
// else are never opened).
int PlatformOpenStream(const char* path);

// The identity of a file: two paths that open the same file give the same
// (POSIX: device and inode; Windows: volume serial number and file index).
struct FileId {
  uint64_t device;
  uint64_t file;
};

// The identity of the file open as handle (from PlatformOpenRead), taken
// when it was opened where the host gives it with the open. False when it
// cannot be told.
bool PlatformOpenedFileId(int handle, FileId& id);

// The path under which handle (from PlatformOpenRead) was opened, as people
// and editors read it: on POSIX every separator '/' and each component in
// the spelling the case-insensitive view found on disk (the given spelling
// where that opened); on Windows the path as given.
void PlatformOpenedPath(int handle, std::string& out);

// Reads up to size bytes. Returns the count read, 0 at the end of the file,
// -1 on an error.
long PlatformRead(int handle, void* buffer, size_t size);

// Size in bytes of an open file, or -1 when unknown.
long long PlatformFileSize(int handle);

// Size in bytes of the regular file at path as given (not resolved without
// regard to case), from its directory entry: nothing is opened or read. -1
// when there is none or it cannot be told.
long long PlatformPathSize(const char* path);


// The identity of the file that PlatformOpenWrite(path) would empty, when
// it exists. False when there is none (it would be created).
bool PlatformOutputFileId(const char* path, FileId& id);

// Reads a whole regular file at path as spelled (not resolved without
// regard to case), for a thread other than the one that drives the run;
// safe on any thread, beside every other service, and throws nothing once
// the path is converted. Never the file avoid names (when given). The bytes
// go to buffer, a block from malloc of capacity bytes (or none), which the
// call may grow with realloc; size of them are read, and one byte of room
// is left after them. opened is the path as PlatformOpenedPath gives it,
// id the identity of the file read. False when the file was not read, for
// whatever reason: it is then to be opened with PlatformOpenRead as usual.
bool PlatformReadWholeFile(const char* path, const FileId* avoid, char*& buffer, size_t& capacity,
                           size_t& size, std::string& opened, FileId& id);

// Installs what an open or a directory listing that fails for want of
// handles asks before it fails: true when handles were given back, so that
// it is tried once more. None (nullptr) by default.
void PlatformSetHandlesShortHook(bool (*giveBack)());

// Takes one handle as opening a file would, without opening anything, so
// that a file scanned from memory counts against the limit of open files
// as the open file would: >= 0 when taken (PlatformGiveHandle gives it
// back), -1 when none is to be had (the hook above asked first), -2 where
// handles are not counted.
int PlatformTakeHandle();
void PlatformGiveHandle(int handle);

// The number of processors online; at least 1.
unsigned PlatformProcessorCount();

// ---- Threads ---------------------------------------------------------------

// A thread started by PlatformStartThread.
struct PlatformThread {
  void* handle = nullptr;
};

// Runs body(argument) on a new thread with a small stack (the scanner's
// workers never nest). False when no thread can be had.
bool PlatformStartThread(void (*body)(void*), void* argument, PlatformThread& thread);

// Waits for the thread to end.
void PlatformJoinThread(PlatformThread& thread);

// ---- Stacks ----------------------------------------------------------------

// Bytes of the calling thread's stack left below the caller's frame, the
// guard pages not counted. Cheap after the first call on a thread.
size_t PlatformStackLeft();

// Runs body(argument) on a new stack of stackBytes, the caller waiting until
// it returns, so that a nesting too deep for one stack can go on on
// another. The body sees the caller's thread block (platform/thread_block.h)
// as the caller left it, and the caller sees it as the body left it (POSIX
// runs the body on the calling thread itself; Windows on a thread that
// starts with a copy of the block and hands it back). False when no stack
// can be had (memory is short): body is not run.
bool PlatformRunOnNewStack(void (*body)(void*), void* argument, size_t stackBytes);

// Creates the file, or empties it when it exists, for writing in binary.
// Returns a handle >= 0, or -1.
int PlatformOpenWrite(const char* path);

// Writes all size bytes. False on any error (a full disk).
bool PlatformWrite(int handle, const void* buffer, size_t size);

// Closes a handle from PlatformOpenRead or PlatformOpenWrite. False when the
// close reports an error (data that could not be written).
bool PlatformClose(int handle);

// ---- Directory search ----------------------------------------------------

struct DirEntry {
  std::string name;    // as the host spells it
  bool isDirectory;    // a real directory (never a link to one)
};

// Lists the entries of a directory, read whole: regular files (a link to a
// regular file counts) and real directories, in byte order of their names.
// Hidden entries (POSIX: names beginning with a dot), devices, FIFOs,
// sockets, and links to directories are never listed. False when the
// directory cannot be read; out is then empty.
bool PlatformListDirectory(const char* directory, std::vector<DirEntry>& out);

// ---- Console -------------------------------------------------------------
// Standard output. Output is buffered; it reaches a terminal at every
// ConsoleFlush, and other outputs when the buffer fills or at exit.

// Writes a fixed text of the system (Shift-JIS bytes) in the console's
// encoding; a line feed in it becomes the host's console line end.
void ConsoleWriteText(const char* sjis, size_t length);

// Writes a name (a path, an identifier) byte for byte.
void ConsoleWriteName(const char* bytes, size_t length);

// Hands everything buffered to the console.
void ConsoleFlush();

// ---- Keyboard ------------------------------------------------------------

// 1 while the ESC key is held down, else 0. Cheap enough to be called for
// every statement of a scan.
int KeyboardEscapeHeld();

// Returns once the ESC key is up, sleeping while it is held: the wait takes
// no processor time of note, however long the key stays down.
void KeyboardWaitEscapeRelease();

// Takes the next waiting key out of the keyboard buffer and returns its code
// (1 to 255); 0 when no key waits.
int KeyboardPollKey();

// Empties the keyboard buffer.
void KeyboardDrain();

// Waits for one key and returns its code without echo; -1 when no key can
// ever come (the end of standard input).
int KeyboardReadKey();
