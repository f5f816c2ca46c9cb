// The parallel run. Worker threads scan the targets ahead of their turn,
// each scan recorded (scan/scan_record.h) through the recording table of
// effects; the thread that drives the run (the committing thread) replays
// each record at its file's turn through the run's real table. What it
// writes, prints and follows is what the serial run does, byte for byte,
// because of these invariants:
//
// 1. Type words only grow, and only the committing thread makes them, in
//    the run's order (a flag on the name in SharedTypeWords). So a "yes" a
//    worker read from the names already committed, or from the names its
//    own file added before, holds at the file's turn.
// 2. Every other answer is kept in the record, with the name's id (once
//    for each name between two includes: in between, only the file itself
//    adds names), and checked at its place in the replay: it holds when it
//    is what the name's flag says there. A worker answers "no", or "yes"
//    when an earlier target's record makes the name a type word (a guess).
//    The first answer that does not hold ends the replay; what was
//    replayed before it is what the serial scan did, and the file is
//    scanned again from its start with the recorded answers and no effects
//    up to that question (ReplayEffects), and for real from there on.
// 3. Includes are never followed ahead: the record keeps each at its place
//    and the replay follows it there, with the real DoneFiles, the real
//    open-file limit and the file as it is then. A record replayed holds a
//    handle as its open file would.
// 4. The tags file is never read ahead: a worker does not read the file
//    the tags file was at the start, and a record of a file that turns out
//    to be the tags file the run made is not replayed. Files that do not
//    open as spelled (the case-insensitive view) are not read ahead either:
//    the view changes when the tags file is made. The tag lines a record
//    holds are written with the room the serial writer asks for each, so
//    the buffer is flushed at the same tags.
// 5. ESC is polled at the statement starts the record marks, so the key
//    stops the replay where it stops the serial scan between two events.
// 6. With PauseEveryFile on, nothing is read ahead (the driver starts no
//    workers): a file may be edited while its prompt waits.
// 7. A worker that runs out of memory or handles gives back what it holds:
//    the file it scanned is not recorded and is scanned at its turn. When
//    the committing thread runs short of either, every worker is stopped
//    and every record released (GiveBack), with all else only a parallel
//    run needs; the run goes on serially, and the type words it makes from
//    then on are kept in TypeNames, as the serial run keeps them. A record
//    being replayed then checks its answers against both; once none is,
//    the type words made before move to TypeNames too (EndSharedNames).
//
// Each target is a job of the run's work ahead (common/ahead.h), in the
// driver's order. Its states and the function here that moves each:
//   waiting  -> claimed   a worker takes it (WorkerLoop)
//   waiting  -> taken     the committing thread gets there first and scans
//                         the file itself (CommitScannedAhead), the driver
//                         went past it (TargetDone), or the file is excluded
//                         (StartScanningAhead)
//   claimed  -> ready     the record is made, or none when the file was not
//                         read (WorkerLoop)
//   claimed  -> taken     the same as from waiting: the committing thread
//                         never waits for a worker. The worker's scan ends
//                         at its next statement (RecordStatement) and the
//                         record is released (WorkerLoop, GiveBackRecord)
//   ready    -> taken     the committing thread replays it
//                         (CommitScannedAhead), or the driver went past it
//                         (TargetDone) or the workers were stopped
//                         (StopWorkers): the record is released
//                         (GiveBackRecord)
#include "scan/parallel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/ahead.h"
#include "common/memory.h"
#include "common/messages.h"
#include "common/report.h"
#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/scan_record.h"
#include "scan/shared_state.h"
#include "scan/source_file.h"
#include "targets/shared_names.h"

namespace {

// The names of the run while it is parallel: the workers enter those they
// meet, and the committing thread makes them type words.
SharedNames* SharedTypeWords = nullptr;
SharedNamesPen CommitPen;  // the committing thread's
// The run went serial (GiveBack): SharedTypeWords no longer grows, and the
// type words made from then on are added to TypeNames, into the memory the
// serial run keeps its names in.
bool SharedTypeWordsClosed = false;

// True when the name is a type word that TypeNames holds since the run
// went serial.
bool IsLaterTypeWord(const char* text, size_t length, uint32_t hash) {
  return SharedTypeWordsClosed && ListContains(TypeNames, text, length, hash) != 0;
}

bool IsSharedTypeWord(const char* text, size_t length, uint32_t hash) {
  SharedNameId id = SharedNamesFind(*SharedTypeWords, text, length, hash);
  return id != 0 && SharedNamesIsWord(id);
}

bool GiveBack();

// Makes a type word on the committing thread. With no memory left for the
// name, the run goes serial.
void AddSharedTypeWord(const char* text, size_t length, uint32_t hash) {
  if (!SharedTypeWordsClosed) {
    SharedNameId id = SharedNamesEnter(*SharedTypeWords, CommitPen, text, length, hash);
    if (id != 0) return SharedNamesMakeWord(id);
    GiveBack();
  }
  if (SharedTypeWords == nullptr || !IsSharedTypeWord(text, length, hash)) ListAdd(TypeNames, text, length, hash);
}

// ---- The names one scan has asked about or made -----------------------------
// Each name (its id) is held once, with what the scan knows of it: made a
// type word by this file, answered "yes" on a guess, or answered "no" (only
// until the next include, which may add it: a "no" holds while its mark is
// the set's askedMark).

constexpr uint32_t kOwnName = 0;
constexpr uint32_t kGuessedName = 1;
constexpr uint32_t kFirstAskedMark = 2;

struct LocalNames {
  struct Slot {
    SharedNameId id;
    uint32_t epoch;  // the slot is in use only when this is the set's epoch
    uint32_t mark;   // kOwnName, kGuessedName, or the askedMark of a "no"
  };
  Slot* slots = nullptr;
  size_t mask = 0;
  size_t count = 0;
  uint32_t epoch = 1;  // emptying the set moves it on, so no slot is cleared
  uint32_t askedMark = kFirstAskedMark;
};

void LocalClear(LocalNames& set) {
  set.askedMark = kFirstAskedMark;
  if (set.count == 0) return;
  if (++set.epoch == 0) {
    std::memset(set.slots, 0, (set.mask + 1) * sizeof(LocalNames::Slot));
    set.epoch = 1;
  }
  set.count = 0;
}

// The slot of id, or the empty slot where it would go (its epoch not the
// set's). The names a file enters first are written one after another, so
// their ids (addresses) are close: the ids of each 512 bytes go to 64
// slots in a row at a place of their own, one miss of the caches for many
// names rather than one a name (whole tree, 8 threads: the recording
// table's type-word functions 385 samples, against 686 with each id
// scattered on its own).
LocalNames::Slot* LocalFind(const LocalNames& set, SharedNameId id) {
  const size_t rowStart = (id >> 9) * 0x9E3779B97F4A7C15u >> 40;
  for (size_t i = (rowStart + ((id >> 3) & 63)) & set.mask;; i = (i + 1) & set.mask) {
    LocalNames::Slot* slot = &set.slots[i];
    if (slot->epoch != set.epoch || slot->id == id) return slot;
  }
}

// Room for count slots, all empty. They are written, not read, first: a
// fresh page read first is the system's zero page, and writing it then
// costs every processor the thread's mappings are on an interrupt (whole
// tree, 8 threads: 17,000 such faults). A zeroing memset after malloc is
// made a calloc by the compiler, which reads first; the epochs are written
// one by one. Throws when memory runs out.
LocalNames::Slot* LocalSlots(size_t count) {
  auto* slots = static_cast<LocalNames::Slot*>(std::malloc(count * sizeof(LocalNames::Slot)));
  if (slots == nullptr) throw std::bad_alloc();
  for (size_t i = 0; i < count; ++i) slots[i].epoch = 0;
  return slots;
}

// Gives id, whose slot LocalFind gave, the mark. Throws when memory runs
// out.
void LocalMark(LocalNames& set, LocalNames::Slot* slot, SharedNameId id, uint32_t mark) {
  if (slot->epoch != set.epoch && (set.count + 1) * 2 > set.mask + 1) {
    size_t oldCount = set.mask + 1;
    LocalNames::Slot* slots = LocalSlots(oldCount * 2);
    std::swap(slots, set.slots);
    set.mask = oldCount * 2 - 1;
    for (size_t i = 0; i < oldCount; ++i) {
      if (slots[i].epoch == set.epoch) *LocalFind(set, slots[i].id) = slots[i];
    }
    std::free(slots);
    slot = LocalFind(set, id);
  }
  if (slot->epoch != set.epoch) ++set.count;
  *slot = {id, set.epoch, mark};
}

void LocalInit(LocalNames& set) {
  set.slots = LocalSlots(256);
  set.mask = 255;
}

void LocalRelease(LocalNames& set) {
  std::free(set.slots);
  set = LocalNames();
}

// ---- The recording table: a scan ahead of its turn, on a worker -------------

struct Recording {
  ScanRecord* record = nullptr;
  SharedNamesPen pen;
  const TagTemplate* tagTemplate = nullptr;  // the tag lines are built as they are recorded
  TagFields tagFields;                       // of the file's name
  LocalNames names;     // what this file made type words, guessed and was told "no"
  uint32_t target = 0;  // the target at whose turn the file is replayed
  // The target's job: taken when the committing thread got there first.
  const std::atomic<int>* job = nullptr;
};

// The id of a name in SharedTypeWords; 0, and the record given up, when
// memory ran out.
SharedNameId EnterName(Recording& s, const char* text, size_t length, uint32_t hash) {
  SharedNameId id = SharedNamesEnter(*SharedTypeWords, s.pen, text, length, hash);
  if (id == 0) s.record->failed = true;
  return id;
}

bool RecordIsTypeWord(void* context, const char* text, size_t length, uint32_t hash) {
  Recording& s = *static_cast<Recording*>(context);
  SharedNameId id = EnterName(s, text, length, hash);
  if (id == 0) return false;
  LocalNames::Slot* slot = LocalFind(s.names, id);
  bool held = slot->epoch == s.names.epoch;
  bool yes = (held && slot->mark < kFirstAskedMark) || SharedNamesIsWord(id);
  if (yes || (held && slot->mark == s.names.askedMark)) {
    RecordAnswer(*s.record, yes);
    return yes;
  }
  uint32_t first = SharedNamesFirstAdder(id);
  yes = first != 0 && first - 1 < s.target;
  LocalMark(s.names, slot, id, yes ? kGuessedName : s.names.askedMark);
  RecordQuestion(*s.record, RecordAnswer(*s.record, yes), id);
  return yes;
}

uint32_t HashOnly(void*, const char* text, size_t length) { return NameHash(text, length); }

void RecordAddTypeWord(void* context, const char* text, size_t length, uint32_t hash) {
  Recording& s = *static_cast<Recording*>(context);
  SharedNameId id = EnterName(s, text, length, hash);
  // A name already a type word, or added before by this file, is added
  // again to no effect.
  if (id == 0 || SharedNamesIsWord(id)) return;
  LocalNames::Slot* slot = LocalFind(s.names, id);
  if (slot->epoch == s.names.epoch && slot->mark == kOwnName) return;
  LocalMark(s.names, slot, id, kOwnName);
  RecordAdd(*s.record, id);
  // Later targets guess "yes" for it.
  SharedNamesNoteAdder(id, s.target);
}

void RecordTagLine(void* context, uint32_t line, const char* name) {
  Recording& s = *static_cast<Recording*>(context);
  size_t length = std::strlen(name);
  if (!TagNameWritten(name, length)) return;
  size_t longest = TagLineLongest(*s.tagTemplate, s.tagFields, length);
  char* start = RecordTagStart(*s.record, longest);
  if (start == nullptr) return;
  RecordTagEnd(*s.record, start, FormatTagLine(*s.tagTemplate, s.tagFields, line, name, length, start));
}

void RecordAsmLine(void* context, uint32_t line) { RecordAsm(*static_cast<Recording*>(context)->record, line); }

// A scan the committing thread has begun itself, or a record given up, is
// not needed: it ends at the next statement, as ESC would end it.
bool RecordStatement(void* context) {
  Recording& s = *static_cast<Recording*>(context);
  RecordStatementStart(*s.record);
  return s.record->failed || s.job->load(std::memory_order_relaxed) == kAheadTaken;
}

void RecordIncludeLine(void* context, const char*, const char* name, bool quoted) {
  Recording& s = *static_cast<Recording*>(context);
  RecordInclude(*s.record, name, std::strlen(name), quoted);
  // What the included file adds is seen from here on.
  ++s.names.askedMark;
}

const ScanEffects RecordingEffects = {RecordIsTypeWord, HashOnly,        RecordAddTypeWord, RecordTagLine,
                                      RecordAsmLine,    RecordStatement, RecordIncludeLine};

// ---- The replaying table: a file scanned again up to an answer that failed --

struct Replay {
  const ScanRecord* record;
  uint32_t liveFrom;  // the first question answered for real
  uint32_t asked;
};

bool ReplayIsTypeWord(void* context, const char* text, size_t length, uint32_t hash) {
  Replay& p = *static_cast<Replay*>(context);
  if (p.asked < p.liveFrom) return RecordedAnswer(*p.record, p.asked++);
  // From here on the scan is real.
  ScanThreadState& t = ThisScanThread();
  t.effects = RunEffects;
  t.context = nullptr;
  return RunEffects->isTypeWord(nullptr, text, length, hash);
}

void PassAdd(void*, const char*, size_t, uint32_t) {}
void PassTag(void*, uint32_t, const char*) {}
void PassAsm(void*, uint32_t) {}
bool PassStatement(void*) { return false; }
void PassInclude(void*, const char*, const char*, bool) {}

const ScanEffects ReplayEffects = {ReplayIsTypeWord, HashOnly, PassAdd, PassTag, PassAsm, PassStatement, PassInclude};

// ---- The committing thread's real table -------------------------------------

bool CommitIsTypeWord(void*, const char* text, size_t length, uint32_t hash) {
  return IsSharedTypeWord(text, length, hash) || IsLaterTypeWord(text, length, hash);
}

uint32_t CommitPrepareTypeWord(void*, const char* text, size_t length) {
  uint32_t hash = NameHash(text, length);
  SharedNamesPrefetchHash(*SharedTypeWords, hash);
  return hash;
}

void CommitAddTypeWord(void*, const char* text, size_t length, uint32_t hash) {
  AddSharedTypeWord(text, length, hash);
}

ScanEffects CommitEffects;

// ---- The run -----------------------------------------------------------------

// Workers go at most window targets ahead of the committing thread, and
// hold at most this many bytes of records (the target it needs next is
// always scanned). A third of the kernel tree's bytes are 379 headers of
// one folder, 30 of them over 4 MiB: with 48 MiB held, the committing
// thread found 444 of its files still being scanned and scanned 184 MB
// itself; with 160 MiB, 277 files and 116 MB. Whole tree, BCPL on, 8
// threads, 10 rounds side by side: 160 MiB faster in every round, by 4.4 %
// in the median, at 447 MiB peak against 380 MiB (one thread: 322 MiB).
constexpr size_t kRecordBytesHeld = size_t{160} << 20;

struct Run {
  // The names of the targets in the driver's order, in one block of text,
  // each ending in NUL, and where each begins; read-only. One block, not a
  // heap block a name: those would be freed, when the run goes serial, below
  // blocks still in use, and their address space kept from the serial run.
  std::vector<char> pathText;
  std::vector<size_t> pathAt;
  // The committing thread's: 1 + the first target of each name, at the
  // name's hash (open addressing; 0 is none).
  std::vector<uint32_t> places;
  bool avoiding = false;
  FileId avoid{};  // the tags file as it was at the start: never read ahead
  // The committing thread's: the tags file when the run made it, known
  // once it is.
  bool made = false;
  FileId madeTags{};
  TagTemplate tagTemplate;  // OutputFormat taken apart
  size_t workerCount = 0;
  std::atomic<size_t> workersStarted{0};  // each writes its share of the names' table

  AheadWork work;  // a job for each target; its lock guards what follows
  bool serial = false;  // the workers were stopped: the rest is scanned serially
  // Records done with: the committing thread gives no memory back to the
  // system (its munmap and the shootdowns that follow would cost it more
  // than the worker). Small ones are kept for the workers' next files (at
  // most spareKept), the rest released by a worker; neither list grows
  // beyond its first room.
  std::vector<ScanRecord*> spare;
  size_t spareKept = 0;
  std::vector<ScanRecord*> released;
  size_t releasedRoom = 0;  // its room, read-only
  size_t releasedBytes = 0;
};

// Blocks of records released past this wake a worker to give them back.
constexpr size_t kReleasedBytesHeld = size_t{16} << 20;
constexpr size_t kSmallRecord = size_t{512} << 10;

Run* TheRun = nullptr;

const char* PathOf(const Run& run, size_t i) { return run.pathText.data() + run.pathAt[i]; }

// The slot of places that holds the first target named name, or the empty
// slot where it would go.
uint32_t* PlaceOf(Run& run, const char* name) {
  const size_t mask = run.places.size() - 1;
  for (size_t k = NameHash(name, std::strlen(name)) & mask;; k = (k + 1) & mask) {
    uint32_t& place = run.places[k];
    if (place == 0 || std::strcmp(PathOf(run, place - 1), name) == 0) return &place;
  }
}

// Under the lock. Never allocates.
void PutSpare(Run& run, ScanRecord* r) {
  if (r == nullptr) return;
  size_t bytes = RecordBytes(r);
  if (run.serial) {
    FreeRecord(r);
  } else if (bytes <= kSmallRecord && run.spare.size() < run.spareKept) {
    run.spare.push_back(r);
  } else if (run.released.size() < run.released.capacity()) {
    run.released.push_back(r);
    run.releasedBytes += bytes;
    if (run.releasedBytes > kReleasedBytesHeld) AheadAskChore(run.work);
  } else {
    FreeRecord(r);
  }
}

// On a worker, under the lock: the records released, taken to be freed
// outside it (into freeing, of the same room: nothing is allocated).
void TakeReleased(Run& run, std::vector<ScanRecord*>& freeing) {
  freeing.swap(run.released);
  run.releasedBytes = 0;
}

// On a worker, under the lock: a record made before, for the next file, or
// none.
ScanRecord* TakeSpare(Run& run) {
  if (run.spare.empty()) return nullptr;
  ScanRecord* r = run.spare.back();
  run.spare.pop_back();
  return r;
}

// Reads the file of target i into r. False when it was not read.
bool ReadTarget(Run& run, size_t i, ScanRecord& r) {
  char* bytes = reinterpret_cast<char*>(r.text);
  size_t size = 0;
  bool read = PlatformReadWholeFile(PathOf(run, i), run.avoiding ? &run.avoid : nullptr, bytes, r.textCapacity,
                                    size, r.shownName, r.file);
  r.text = reinterpret_cast<unsigned char*>(bytes);
  if (!read) return false;
  bool ended = false;
  r.length = ApplyTextMode(r.text, size, ended);
  r.target = static_cast<uint32_t>(i);
  return true;
}

// Records the scan of the text of target i held in r.
void RecordScan(Run& run, size_t i, Recording& s, ScanRecord& r) {
  s.record = &r;
  s.target = r.target;
  s.job = &run.work.jobs[i].state;
  SplitTagFields(r.shownName.c_str(), s.tagFields);
  LocalClear(s.names);
  SourceFrame frame{};
  InputOpenText(frame, r.text, r.length);
  frame.name = PathOf(run, i);
  frame.shownName = r.shownName;
  ScanFrame(frame, &RecordingEffects, &s);
  InputClose(frame);
  RecordEnd(r);
}

// A record no longer needed, under the lock.
void GiveBackRecord(void* run, void* record) { PutSpare(*static_cast<Run*>(run), static_cast<ScanRecord*>(record)); }

void WorkerLoop(void* argument) {
  Run& run = *static_cast<Run*>(argument);
  AllocationFailureThrows = true;
  Recording s;
  s.tagTemplate = &run.tagTemplate;
  size_t claimed = SIZE_MAX;
  ScanRecord* r = nullptr;
  std::vector<ScanRecord*> freeing;
  // The names' table is written page by page as the workers start, a
  // share each, so that their first writes find each page mapped: a fresh
  // page first read and then written is faulted twice, and the workers
  // would meet in those faults. Written by the committing thread before
  // the workers started, the whole tree's table took it about 0.15 s.
  SharedNamesTouch(*SharedTypeWords, run.workersStarted.fetch_add(1), run.workerCount);
  try {
    freeing.reserve(run.releasedRoom);
    LocalInit(s.names);
    for (;;) {
      size_t i = SIZE_MAX;
      {
        // Either way, the records released are taken to be freed outside
        // the lock.
        std::unique_lock<std::mutex> guard(run.work.lock);
        if (AheadClaim(run.work, guard, i) == kAheadEnd) break;
        TakeReleased(run, freeing);
        if (i != SIZE_MAX) r = TakeSpare(run);
      }
      for (ScanRecord* done : freeing) FreeRecord(done);
      freeing.clear();
      if (i == SIZE_MAX) continue;
      claimed = i;
      if (r == nullptr) {
        r = new ScanRecord;
      } else {
        EmptyRecord(*r, false);
      }
      if (ReadTarget(run, i, *r)) {
        RecordScan(run, i, s, *r);
      } else {
        std::lock_guard<std::mutex> guard(run.work.lock);
        PutSpare(run, r);
        r = nullptr;
      }
      AheadPublish(run.work, i, r, RecordBytes(r));
      r = nullptr;
      claimed = SIZE_MAX;
    }
  } catch (...) {
    // Memory ran out: what this worker holds is given back, and the file
    // it was scanning is scanned at its turn.
    ScanThreadState& t = ThisScanThread();
    t.frame = nullptr;
    t.effects = nullptr;
    t.context = nullptr;
    t.pendingChar = 0;
    FreeRecord(r);
    for (ScanRecord* done : freeing) FreeRecord(done);
    if (claimed != SIZE_MAX) AheadPublish(run.work, claimed, nullptr, 0);
  }
  LocalRelease(s.names);
}

// The records taken by the committing thread are its own until it puts them
// back; the rest it may release at any time.
void StopWorkers(Run& run) {
  AheadStop(run.work);
  for (ScanRecord* r : run.spare) FreeRecord(r);
  run.spare.clear();
  for (ScanRecord* r : run.released) FreeRecord(r);
  run.released.clear();
  run.serial = true;
}

// Records taken to be replayed: they tell names by their ids in
// SharedTypeWords.
int Replaying = 0;

// Once the run is serial and no record is being replayed: the type words
// made so far go to TypeNames, where the serial run holds them, the shared
// names are released, and the committing thread's table of effects is the
// serial one from then on.
void EndSharedNames() {
  if (!SharedTypeWordsClosed || SharedTypeWords == nullptr || Replaying > 0) return;
  SharedNames* names = SharedTypeWords;
  SharedTypeWords = nullptr;
  CommitEffects = SerialEffects;
  // Memory is short here: the names go as their words are taken.
  SharedNamesDestroy(names, [](const char* text, size_t length) {
    uint32_t hash = NameHash(text, length);
    if (ListContains(TypeNames, text, length, hash) == 0) ListAdd(TypeNames, text, length, hash);
  });
}

// Installed while the run is parallel: on the committing thread, memory or
// handles ran short. Everything the workers hold is given back once, and
// with it what only a parallel run needs: the rest of the run then has what
// the serial run would have at this point, and runs short only where that
// one does. Left is the record being replayed, and the names met so far
// until it is done (EndSharedNames).
bool GiveBack() {
  Run* run = TheRun;
  if (run == nullptr || run->serial || AllocationFailureThrows) return false;
  StopWorkers(*run);
  AheadRelease(run->work);
  std::vector<char>().swap(run->pathText);
  std::vector<size_t>().swap(run->pathAt);
  std::vector<uint32_t>().swap(run->places);
  std::vector<ScanRecord*>().swap(run->spare);
  std::vector<ScanRecord*>().swap(run->released);
  SharedTypeWordsClosed = true;
  EndSharedNames();
  PlatformTrimHeap();
  return true;
}

// Scans the file of r again on this thread: with replayed, answers from the
// record and no effects up to question liveFrom, then for real; else all of
// it for real.
void ScanAgain(ScanRecord* r, const char* name, bool replayed, uint32_t liveFrom) {
  SourceFrame frame{};
  InputOpenText(frame, r->text, r->length);
  frame.name = name;
  frame.shownName = r->shownName;
  Replay replay{r, liveFrom, 0};
  ScanFrame(frame, replayed ? &ReplayEffects : RunEffects, &replay);
  InputClose(frame);
}

constexpr size_t kNamesFetchedAhead = 16;

// Whether the name of id is a type word at this point of the run.
bool IsTypeWordNow(SharedNameId id) {
  if (SharedNamesIsWord(id)) return true;
  if (!SharedTypeWordsClosed) return false;
  size_t length;
  const char* text = SharedNamesText(id, length);
  return IsLaterTypeWord(text, length, NameHash(text, length));
}

// Replays the record of the file named name at its turn, through the run's
// real effects.
void Commit(ScanRecord* r, const char* name) {
  const char* shown = r->shownName.c_str();
  AnnounceFile(shown);
  if (r->failed) {
    ScanAgain(r, name, false, 0);
    return;
  }
  // The names of adds and questions are fetched some events ahead.
  const size_t idCount = RecordIdCount(*r);
  for (size_t k = 0; k < kNamesFetchedAhead && k < idCount; ++k) SharedNamesPrefetch(RecordId(*r, k));
  size_t ids = 0;
  RecordEvent e;
  for (const unsigned char* p = r->events.data;;) {
    p = ReadRecordEvent(p, e);
    // The serial scan looks at the key at every statement start.
    if (e.afterStatementStart && EscapeStop(shown)) return;
    switch (e.kind) {
      case kRecordEnd:
        return;
      case kRecordTag:
        WriteTagLine(e.text, e.length, e.number);
        break;
      case kRecordAdd:
        if (++ids + kNamesFetchedAhead <= idCount) SharedNamesPrefetch(RecordId(*r, ids + kNamesFetchedAhead - 1));
        if (!SharedTypeWordsClosed) {
          SharedNamesMakeWord(e.id);
        } else {
          size_t length;
          const char* text = SharedNamesText(e.id, length);
          AddSharedTypeWord(text, length, NameHash(text, length));
        }
        break;
      case kRecordQuestion:
        if (++ids + kNamesFetchedAhead <= idCount) SharedNamesPrefetch(RecordId(*r, ids + kNamesFetchedAhead - 1));
        // A "no" fails when a file committed before made the name a type
        // word; a guessed "yes" when the file that was to make it one
        // before this one's turn did not.
        if (IsTypeWordNow(e.id) != RecordedAnswer(*r, e.question)) {
          ScanAgain(r, name, true, e.question);
          return;
        }
        break;
      case kRecordInclude:
        RunEffects->include(nullptr, name, e.text, e.quoted);
        break;
      case kRecordAsm:
        ReportError(kMsgAsm, shown, static_cast<int>(e.number));
        break;
    }
  }
}

// True when the record was read from the tags file this run made (it did
// not exist at the start, so the workers could not know to avoid it).
bool IsTagsFileMadeByTheRun(Run& run, const ScanRecord& r) {
  if (run.avoiding || !TagFileOpened()) return false;
  if (!run.made) run.made = PlatformOutputFileId(Settings.OutputFileName, run.madeTags);
  return run.made && r.file.device == run.madeTags.device && r.file.file == run.madeTags.file;
}

int CommitScannedAhead(const char* name) {
  Run& run = *TheRun;
  if (run.serial) return -1;
  size_t head = run.work.turn.load(std::memory_order_relaxed);
  size_t place;
  if (head < run.pathAt.size() && std::strcmp(PathOf(run, head), name) == 0) {
    place = head;
  } else {
    uint32_t found = *PlaceOf(run, name);
    if (found == 0 || found - 1 < head) return -1;
    place = found - 1;
  }
  // None when not scanned ahead, or still being scanned: scanned here, now.
  // Whole tree, 8 threads, 3 sets of 7 runs: waiting for the worker's
  // record instead took 3.01 / 2.97 / 3.55 s against 2.72 / 2.78 / 3.23 s,
  // and met a file still being scanned 673 times against 119.
  ScanRecord* r = static_cast<ScanRecord*>(AheadTake(run.work, place));
  if (r == nullptr) return -1;
  // The names the record tells by their ids are kept from here on, should
  // the run go serial before it is replayed: taking the handle or noting
  // the opening may run short of either.
  ++Replaying;
  int result = -1;
  if (!IsTagsFileMadeByTheRun(run, *r)) {
    // The serial run holds the file open while it is scanned.
    int held = PlatformTakeHandle();
    if (held == -1) {
      result = 0;
    } else {
      // Opened before under another name: done, as the serial run finds it.
      if (FirstOpeningOf(r->file)) Commit(r, name);
      PlatformGiveHandle(held);
      result = 1;
    }
  }
  --Replaying;
  EndSharedNames();
  std::lock_guard<std::mutex> guard(run.work.lock);
  PutSpare(run, r);
  return result;
}

// What StartScanningAhead makes, released again when it cannot make all.
void ReleaseRun(Run* run) {
  if (run == nullptr) return;
  AheadRelease(run->work);
  delete run;
  SharedNamesDestroy(SharedTypeWords);
  SharedTypeWords = nullptr;
  SharedTypeWordsClosed = false;
}

// The run's state; none when memory ran short (the run stays serial).
Run* MakeRun(unsigned threads, const NameList& targets, long long bytes) {
  Run* run = new (std::nothrow) Run;
  if (run == nullptr) return nullptr;
  try {
    size_t count = 0, textBytes = 0;
    for (const NameNode* node = targets.first; node != nullptr; node = node->next) {
      ++count;
      textBytes += node->length + 1;
    }
    if (count >= UINT32_MAX) throw std::bad_alloc();
    run->pathText.reserve(textBytes);
    run->pathAt.reserve(count);
    size_t slots = 64;
    while (slots < 2 * count) slots *= 2;
    run->places.assign(slots, 0);
    for (const NameNode* node = targets.first; node != nullptr; node = node->next) {
      run->pathAt.push_back(run->pathText.size());
      run->pathText.insert(run->pathText.end(), node->name, node->name + node->length + 1);
      uint32_t* place = PlaceOf(*run, node->name);
      if (*place == 0) *place = static_cast<uint32_t>(run->pathAt.size());
    }
    size_t workers = threads - 1;
    AheadPrepare(run->work, count, 32 * workers + 64);
    run->work.heldLimit = kRecordBytesHeld;
    run->work.giveBack = GiveBackRecord;
    run->work.context = run;
    run->spareKept = 4 * workers + 8;
    run->spare.reserve(run->spareKept);
    run->releasedRoom = run->work.window + run->spareKept;
    run->released.reserve(run->releasedRoom);
  } catch (const std::bad_alloc&) {
    ReleaseRun(run);
    return nullptr;
  }
  // The names met ahead: 4.1 million in the kernel tree's 1.19 GB of text,
  // one in 290 bytes. Room is made for one in 256 (at most 6 million: the
  // table grows past it), as the first table is written whole as the
  // workers start: its size is paid in full.
  const double textBytes = bytes >= 0 ? static_cast<double>(bytes) : 4096.0 * static_cast<double>(run->pathAt.size());
  size_t room = static_cast<size_t>(std::min(textBytes / 256.0, 6.0 * (1 << 20)));
  for (const NameNode* node = TypeNames.first; node != nullptr; node = node->next) ++room;
  run->workerCount = threads - 1;
  SharedTypeWords = SharedNamesCreate(room);
  CommitPen = SharedNamesPen();
  bool made = SharedTypeWords != nullptr;
  for (const NameNode* node = TypeNames.first; made && node != nullptr; node = node->next) {
    SharedNameId id = SharedNamesEnter(*SharedTypeWords, CommitPen, node->name, node->length, NameHash(node->name, node->length));
    made = id != 0;
    if (made) SharedNamesMakeWord(id);
  }
  if (!made) {
    ReleaseRun(run);
    return nullptr;
  }
  return run;
}

}  // namespace

bool StartScanningAhead(unsigned threads, const NameList& targets, long long bytes) {
  if (threads < 2) return false;
  // Records are made on one thread and freed on another, of every size: a
  // large one the allocator kept would stay with that thread's arena for the
  // rest of the run (whole tree, 8 threads: 763 MiB at peak against 622 MiB).
  // The blocks of the run's own state are made after this too.
  PlatformReturnLargeBlocks();
  // Asked while memory is short, the run stays serial.
  AllocationFailureThrows = true;
  Run* run = MakeRun(threads, targets, bytes);
  AllocationFailureThrows = false;
  if (run == nullptr) return false;
  for (size_t i = 0; i < run->pathAt.size(); ++i) {
    // An excluded file is never read.
    if (ListContains(DoneFiles, PathOf(*run, i))) run->work.jobs[i].state.store(kAheadTaken);
  }
  run->avoiding = PlatformOutputFileId(Settings.OutputFileName, run->avoid);
  CompileTagTemplate(Settings.OutputFormat != nullptr ? Settings.OutputFormat : "", run->tagTemplate);
  CommitEffects = SerialEffects;
  CommitEffects.isTypeWord = CommitIsTypeWord;
  CommitEffects.prepareTypeWord = CommitPrepareTypeWord;
  CommitEffects.addTypeWord = CommitAddTypeWord;
  RunEffects = &CommitEffects;
  TheRun = run;

  // With no worker started, the run is serial from the start.
  if (AheadStart(run->work, threads - 1, WorkerLoop, run) == 0) {
    StopScanningAhead();
    return false;
  }
  CommitScannedAheadHook = CommitScannedAhead;
  SetMemoryShortHook(GiveBack);
  PlatformSetHandlesShortHook(GiveBack);
  return true;
}

void TargetDone() { AheadPass(TheRun->work); }

void WaitForScansAhead() { AheadWaitFor(TheRun->work, TheRun->work.window); }

void StopScanningAhead() {
  Run* run = TheRun;
  if (run == nullptr) return;
  SetMemoryShortHook(nullptr);
  PlatformSetHandlesShortHook(nullptr);
  if (!run->serial) StopWorkers(*run);
  TheRun = nullptr;
  CommitScannedAheadHook = nullptr;
  RunEffects = &SerialEffects;
  ReleaseRun(run);
}
