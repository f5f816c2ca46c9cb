#include "scan/parallel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/messages.h"
#include "config/settings.h"
#include "common/memory.h"
#include "common/report.h"
#include "common/split_path.h"
#include "output/tag_writer.h"
#include "platform/platform.h"
#include "scan/directives.h"
#include "scan/input.h"
#include "scan/recognizer.h"
#include "scan/shared_state.h"
#include "scan/source_file.h"

// Why replaying a record gives the serial bytes. A scan reads the shared
// state in two ways only: whether an identifier is a type word, and (through
// its includes) DoneFiles. Includes are not followed ahead: the record keeps
// each one at its place, and the committing thread follows it there, with
// the real DoneFiles. TypeNames only grows, so an answer "yes" that a worker
// read from the type words already committed holds at the file's turn too,
// and so does one from the file's own earlier names. Only a "no" can change:
// each is kept (once per name between two includes, since between them
// nothing but the file itself adds names) and checked at its turn. The first
// that does not hold ends the replay there; what was replayed before it is
// what the serial scan did, and the file is scanned again on the committing
// thread, its earlier answers taken from the record and its effects passed
// over up to that question, and everything from that question on for real.

namespace {

// ---- Records ---------------------------------------------------------------
// Workers allocate with malloc alone, and a failure only marks the record:
// the committing thread then scans the file itself.

struct Buffer {
  unsigned char* data = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  bool failed = false;
};

bool Reserve(Buffer& b, size_t more) {
  if (b.failed) return false;
  if (b.used + more <= b.capacity) return true;
  size_t capacity = b.capacity == 0 ? 256 : b.capacity;
  while (capacity < b.used + more) capacity *= 2;
  void* larger = std::realloc(b.data, capacity);
  if (larger == nullptr) {
    b.failed = true;
    return false;
  }
  b.data = static_cast<unsigned char*>(larger);
  b.capacity = capacity;
  return true;
}

void Release(Buffer& b) {
  std::free(b.data);
  b = Buffer();
}

inline void PutByte(Buffer& b, unsigned char c) {
  if (Reserve(b, 1)) b.data[b.used++] = c;
}

inline void Put32(Buffer& b, uint32_t v) {
  if (!Reserve(b, 4)) return;
  std::memcpy(b.data + b.used, &v, 4);
  b.used += 4;
}

inline void PutText(Buffer& b, const char* text, size_t length) {
  if (!Reserve(b, length + 1)) return;
  std::memcpy(b.data + b.used, text, length);
  b.data[b.used + length] = '\0';
  b.used += length + 1;
}

inline uint32_t Get32(const unsigned char*& p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

// The events of a record, each a byte of kind (with kAfterStatementStart
// when the scan passed a statement start since the event before), then:
//   kTag      length (32 bits), the tag line as the tags file takes it
//   kAdd      hash (32), length (8), the name and a zero
//   kQuestion hash (32), number of the question (32), length (8), the name and a zero
//   kGuess    the same, for a name answered "yes" on a guess (see PendingNames)
//   kInclude  1 when quoted (8), length (8), the name and a zero
//   kAsm      line (32)
//   kEnd      the end of the scan
// Names are tokens, so 127 bytes at most.
enum EventKind : unsigned char { kEnd, kTag, kAdd, kQuestion, kInclude, kAsm, kGuess };
constexpr unsigned char kAfterStatementStart = 0x80;

struct AheadRecord {
  std::string shownName;          // the path the file was opened under
  FileId id{};                    // the identity of the file read
  unsigned char* text = nullptr;  // the file under the text-mode rules, with room for the sentinel
  size_t length = 0;
  size_t textCapacity = 0;
  Buffer events;
  Buffer addKeys;    // the PendingKey of each kAdd event, in order (its NameHash in the high half)
  Buffer questions;  // the offset in events of each kQuestion event, for looking at them alone
  Buffer includes;   // the offset in events of each kInclude event
  Buffer answers;    // one bit for each type-word question, in order
  uint64_t mark = 0;  // of the type words, taken before the scan began
  uint32_t target = 0;  // the target at whose turn it is replayed
  bool failed = false;
};

void Free(AheadRecord* r) {
  if (r == nullptr) return;
  std::free(r->text);
  Release(r->events);
  Release(r->addKeys);
  Release(r->questions);
  Release(r->includes);
  Release(r->answers);
  r->~AheadRecord();
  std::free(r);
}

size_t SizeOf(const AheadRecord* r) {
  return r == nullptr ? 0 : r->length + r->events.used + r->addKeys.used + r->questions.used + r->includes.used +
                            r->answers.used;
}

// Blocks larger than this are not kept for the next file: a record that
// once held a file of many megabytes would hold them for the whole run.
constexpr size_t kLargestKeptBlock = size_t{256} << 10;

// Makes a record used before ready for another scan, its blocks kept; with
// text false, the text it holds stays, to be scanned again.
void Empty(AheadRecord* r, bool text = true) {
  if (text && r->textCapacity > kLargestKeptBlock) {
    std::free(r->text);
    r->text = nullptr;
    r->textCapacity = 0;
  }
  if (r->events.capacity > kLargestKeptBlock) Release(r->events);
  if (r->addKeys.capacity > kLargestKeptBlock) Release(r->addKeys);
  if (r->questions.capacity > kLargestKeptBlock) Release(r->questions);
  if (r->includes.capacity > kLargestKeptBlock) Release(r->includes);
  if (r->answers.capacity > kLargestKeptBlock) Release(r->answers);
  if (text) r->length = 0;
  r->events.used = 0;
  r->addKeys.used = 0;
  r->questions.used = 0;
  r->includes.used = 0;
  r->answers.used = 0;
  if (r->events.failed) Release(r->events);
  if (r->addKeys.failed) Release(r->addKeys);
  if (r->questions.failed) Release(r->questions);
  if (r->includes.failed) Release(r->includes);
  if (r->answers.failed) Release(r->answers);
  r->mark = 0;
  r->failed = false;
}

// A small set of the names one scan has asked about or added, with their
// hashes, in a store of its own.
struct LocalNames {
  struct Slot {
    uint32_t hash;
    uint32_t ref;    // 1 + offset in store of the length byte
    uint32_t epoch;  // the slot is in use only when this is the set's epoch
  };
  Slot* slots = nullptr;
  size_t mask = 0;
  size_t count = 0;
  uint32_t epoch = 1;  // emptying the set moves it on, so no slot is cleared
  Buffer store;
  bool failed = false;
};

bool LocalInit(LocalNames& set, size_t slotCount) {
  LocalNames::Slot* slots = static_cast<LocalNames::Slot*>(std::calloc(slotCount, sizeof(LocalNames::Slot)));
  if (slots == nullptr) {
    set.failed = true;
    return false;
  }
  std::free(set.slots);
  set.slots = slots;
  set.mask = slotCount - 1;
  set.count = 0;
  set.epoch = 1;
  set.store.used = 0;
  return true;
}

void LocalClear(LocalNames& set) {
  if (set.count == 0) return;
  if (++set.epoch == 0) {
    std::memset(set.slots, 0, (set.mask + 1) * sizeof(LocalNames::Slot));
    set.epoch = 1;
  }
  set.count = 0;
  set.store.used = 0;
}

// The slot of text, or the empty slot where it would go.
LocalNames::Slot* LocalFind(const LocalNames& set, const char* text, size_t length, uint32_t hash) {
  size_t i = hash & set.mask;
  for (;;) {
    LocalNames::Slot* slot = &set.slots[i];
    if (slot->epoch != set.epoch) return slot;
    if (slot->hash == hash) {
      const unsigned char* held = set.store.data + slot->ref - 1;
      if (held[0] == length && std::memcmp(held + 1, text, length) == 0) return slot;
    }
    i = (i + 1) & set.mask;
  }
}

bool LocalContains(const LocalNames& set, const char* text, size_t length, uint32_t hash) {
  return LocalFind(set, text, length, hash)->epoch == set.epoch;
}

// Adds text; false when it was there already.
bool LocalAdd(LocalNames& set, const char* text, size_t length, uint32_t hash) {
  if (set.failed) return true;
  LocalNames::Slot* slot = LocalFind(set, text, length, hash);
  if (slot->epoch == set.epoch) return false;
  if ((set.count + 1) * 2 > set.mask + 1) {
    LocalNames::Slot* old = set.slots;
    size_t oldCount = set.mask + 1;
    LocalNames::Slot* slots = static_cast<LocalNames::Slot*>(std::calloc(oldCount * 2, sizeof(LocalNames::Slot)));
    if (slots == nullptr) {
      set.failed = true;
      return true;
    }
    set.slots = slots;
    set.mask = oldCount * 2 - 1;
    for (size_t i = 0; i < oldCount; ++i) {
      if (old[i].epoch != set.epoch) continue;
      size_t j = old[i].hash & set.mask;
      while (slots[j].epoch == set.epoch) j = (j + 1) & set.mask;
      slots[j] = old[i];
    }
    std::free(old);
    slot = LocalFind(set, text, length, hash);
  }
  if (!Reserve(set.store, length + 1)) {
    set.failed = true;
    return true;
  }
  uint32_t ref = static_cast<uint32_t>(set.store.used) + 1;
  set.store.data[set.store.used] = static_cast<unsigned char>(length);
  std::memcpy(set.store.data + set.store.used + 1, text, length);
  set.store.used += length + 1;
  slot->hash = hash;
  slot->ref = ref;
  slot->epoch = set.epoch;
  ++set.count;
  return true;
}

// ---- Names that records add before their turn -----------------------------
// A worker scanning a target ahead asks whether a name is a type word: one
// added by an earlier target not yet committed will be one at this
// target's turn, so the worker guesses "yes" for it, and the committing
// thread checks the guess where it stands in the record (kGuess). Each
// name is kept with the first target (in the driver's order) whose record,
// or a header it includes, adds it. Keys are two hashes of the name: a
// name wrongly taken for another costs a wrong guess, found at its check.
// The table has a fixed room; when it fills, no more names are kept.

struct PendingNames {
  struct Slot {
    std::atomic<uint64_t> key;     // 0 when empty
    std::atomic<uint32_t> first;   // 1 + the first target; 0 until set
    uint32_t unused;
  };
  Slot* slots = nullptr;
  size_t mask = 0;
  std::atomic<size_t> count{0};
};

PendingNames* Pending = nullptr;

inline uint64_t PendingKey(const char* text, size_t length, uint32_t hash) {
  uint32_t second = 2166136261u ^ static_cast<uint32_t>(length);
  for (size_t i = 0; i < length; ++i) second = (second ^ static_cast<unsigned char>(text[i])) * 16777619u;
  uint64_t key = (static_cast<uint64_t>(hash) << 32) | second;
  return key != 0 ? key : 1;
}

PendingNames* NewPendingNames(size_t targets) {
  size_t slots = size_t{1} << 16;
  while (slots < targets * 64 && slots < (size_t{1} << 22)) slots *= 2;
  PendingNames* names = new (std::nothrow) PendingNames;
  if (names == nullptr) return nullptr;
  names->slots = static_cast<PendingNames::Slot*>(PlatformAllocTable(slots * sizeof(PendingNames::Slot)));
  if (names->slots == nullptr) {
    delete names;
    return nullptr;
  }
  names->mask = slots - 1;
  return names;
}

void FreePendingNames(PendingNames* names) {
  if (names == nullptr) return;
  PlatformFreeTable(names->slots, (names->mask + 1) * sizeof(PendingNames::Slot));
  delete names;
}

// The slot of key, or the empty one where it would go; nullptr when the
// table is too full to look further.
PendingNames::Slot* PendingFind(PendingNames& names, uint64_t key) {
  size_t i = static_cast<size_t>(key) & names.mask;
  for (size_t probes = 0; probes < 64; ++probes) {
    PendingNames::Slot* slot = &names.slots[i];
    uint64_t held = slot->key.load(std::memory_order_acquire);
    if (held == key || held == 0) return slot;
    i = (i + 1) & names.mask;
  }
  return nullptr;
}

// 1 + the first target that adds the name of key, or 0.
uint32_t PendingFirst(PendingNames& names, uint64_t key) {
  PendingNames::Slot* slot = PendingFind(names, key);
  if (slot == nullptr || slot->key.load(std::memory_order_acquire) != key) return 0;
  return slot->first.load(std::memory_order_acquire);
}

void PendingAdd(PendingNames& names, uint64_t key, uint32_t target) {
  uint32_t first = target + 1;
  for (;;) {
    PendingNames::Slot* slot = PendingFind(names, key);
    if (slot == nullptr) return;
    uint64_t held = slot->key.load(std::memory_order_acquire);
    if (held == 0) {
      if (names.count.load(std::memory_order_relaxed) * 4 > (names.mask + 1) * 3) return;
      if (!slot->key.compare_exchange_strong(held, key, std::memory_order_acq_rel) && held != key) continue;
      if (held == 0) names.count.fetch_add(1, std::memory_order_relaxed);
    }
    uint32_t now = slot->first.load(std::memory_order_relaxed);
    while ((now == 0 || now > first) &&
           !slot->first.compare_exchange_weak(now, first, std::memory_order_acq_rel)) {
    }
    return;
  }
}

}  // namespace

// ---- The scan of one file, recorded or replayed ----------------------------

struct Speculation {
  // Replaying on the committing thread: answers from the record up to
  // question liveFrom, every effect passed over; from there on the scan is
  // real.
  bool replay = false;
  const unsigned char* answers = nullptr;
  uint32_t liveFrom = 0;

  uint32_t questions = 0;  // type-word questions asked so far in the file

  // Recording on a worker.
  AheadRecord* record = nullptr;
  const TagTemplate* tagTemplate = nullptr;  // the tag lines are built as they are recorded
  TagFields tagFields;                       // of the file's name
  LocalNames own;    // the names this file made type words
  LocalNames asked;  // the names answered "no" since the last include
  LocalNames guessed;  // the names answered "yes" on a guess
  uint32_t target = 0;  // the target at whose turn the file is scanned
  bool statementStart = false;
};

static void PutKind(Speculation* s, EventKind kind) {
  unsigned char byte = kind;
  if (s->statementStart) byte |= kAfterStatementStart;
  s->statementStart = false;
  PutByte(s->record->events, byte);
}

static bool SpeculateTypeWord(Speculation* s, const char* text, size_t length, uint32_t hash) {
  if (s->replay) {
    if (s->questions == s->liveFrom) {
      CurrentSpeculation() = nullptr;
      return IsTypeWord(text, length);
    }
    uint32_t q = s->questions++;
    return ((s->answers[q >> 3] >> (q & 7)) & 1) != 0;
  }
  uint32_t q = s->questions++;
  bool yes = LocalContains(s->own, text, length, hash) ||
             SharedNamesContains(*SharedTypeWords, text, length, hash) ||
             LocalContains(s->guessed, text, length, hash);
  EventKind kind = kQuestion;
  if (!yes && !LocalContains(s->asked, text, length, hash)) {
    // Asked for the first time since the last include: an earlier target
    // may add it before this one's turn.
    uint32_t first = PendingFirst(*Pending, PendingKey(text, length, hash));
    if (first != 0 && first - 1 < s->target) {
      yes = true;
      kind = kGuess;
      LocalAdd(s->guessed, text, length, hash);
    } else {
      LocalAdd(s->asked, text, length, hash);
    }
    if (kind == kQuestion) Put32(s->record->questions, static_cast<uint32_t>(s->record->events.used));
    PutKind(s, kind);
    Put32(s->record->events, hash);
    Put32(s->record->events, q);
    PutByte(s->record->events, static_cast<unsigned char>(length));
    PutText(s->record->events, text, length);
  }
  Buffer& answers = s->record->answers;
  if ((q & 7) == 0) PutByte(answers, 0);
  if (yes && !answers.failed) answers.data[q >> 3] |= static_cast<unsigned char>(1u << (q & 7));
  return yes;
}

static void SpeculateAddTypeWord(Speculation* s, const char* text, size_t length, uint32_t hash) {
  if (s->replay) return;
  // A name already committed as a type word, or added before by this file,
  // is added again to no effect.
  if (SharedNamesContains(*SharedTypeWords, text, length, hash)) return;
  if (!LocalAdd(s->own, text, length, hash)) return;
  PutKind(s, kAdd);
  uint64_t key = PendingKey(text, length, hash);
  if (Reserve(s->record->addKeys, 8)) {
    std::memcpy(s->record->addKeys.data + s->record->addKeys.used, &key, 8);
    s->record->addKeys.used += 8;
  }
  Put32(s->record->events, hash);
  PutByte(s->record->events, static_cast<unsigned char>(length));
  PutText(s->record->events, text, length);
}

static void SpeculateTag(Speculation* s, uint32_t line, const char* name) {
  if (s->replay) return;
  size_t length = std::strlen(name);
  if (!TagNameWritten(name, length)) return;
  Buffer& events = s->record->events;
  if (!Reserve(events, 1 + 4 + TagLineLongest(*s->tagTemplate, s->tagFields, length))) return;
  PutKind(s, kTag);
  char* start = reinterpret_cast<char*>(events.data + events.used + 4);
  char* end = FormatTagLine(*s->tagTemplate, s->tagFields, line, name, length, start);
  Put32(events, static_cast<uint32_t>(end - start));
  events.used += static_cast<size_t>(end - start);
}

static void SpeculateAsm(Speculation* s, uint32_t line) {
  if (s->replay) return;
  PutKind(s, kAsm);
  Put32(s->record->events, line);
}

static void SpeculateStatementStart(Speculation* s) {
  if (!s->replay) s->statementStart = true;
}

static void SpeculateInclude(Speculation* s, const char* name, bool quoted) {
  if (s->replay) return;
  size_t length = std::strlen(name);
  Put32(s->record->includes, static_cast<uint32_t>(s->record->events.used));
  PutKind(s, kInclude);
  PutByte(s->record->events, quoted ? 1 : 0);
  PutByte(s->record->events, static_cast<unsigned char>(length));
  PutText(s->record->events, name, length);
  // What the included file adds is seen from here on.
  LocalClear(s->asked);
}

namespace {

// ---- The run ---------------------------------------------------------------

// What became of a target, or of a header reached only by include.
enum SlotState : int {
  kWaiting,  // not yet scanned ahead
  kClaimed,  // being scanned ahead
  kReady,    // scanned ahead: record holds the record, or none when it was not read
  kTaken,    // the committing thread has it, or it will never be needed
};

struct HeaderEntry {
  std::atomic<int> state{kClaimed};  // kClaimed while it is made, then kReady, kTaken once used
  AheadRecord* record = nullptr;     // none when the file was not read
  bool read = false;                 // the file was read; kept when the record is used
};

struct Slot {
  std::atomic<int> state{kWaiting};
  AheadRecord* record = nullptr;
  // The mark of the type words up to which no answer of the record has
  // been found outdated.
  std::atomic<uint64_t> checkedUpTo{0};
  // For a large file claimed before the window reached it: the bytes its
  // record was reckoned to take, counted in Run::earlyBytes until the
  // record is done with.
  std::atomic<size_t> early{0};
};

// Workers go at most this many targets ahead of the committing thread, and
// hold at most this many bytes of records (the target the committing thread
// needs next is always scanned).
constexpr size_t kRecordBytesHeld = size_t{192} << 20;
// Names added before a record that was found in order is looked at again.
constexpr uint64_t kRecheckAfter = 64;
// Once every target is claimed, the workers look for records to make again
// after each of this many targets committed.
constexpr size_t kRevisionStep = 8;
// A file this large takes a worker long enough that, claimed only when the
// window reaches it, the committing thread would wait for it: idle workers
// look at the sizes of the targets up to kSizesLookedAhead ahead, and claim
// a large one early (one target further ahead than the window for each
// KiB of it) while the records so claimed are reckoned (at twice the
// file's size) to hold at most kEarlyBytesHeld.
constexpr long long kLargeFile = 1 << 20;
constexpr size_t kSizesLookedAhead = 16384;
constexpr size_t kSizesBatch = 64;
constexpr size_t kEarlyBytesHeld = size_t{256} << 20;

struct Run {
  std::vector<std::string> paths;   // the targets in the driver's order; read-only
  Slot* slots = nullptr;
  std::unordered_map<std::string, size_t> places;  // the committing thread's
  size_t window = 0;
  bool avoiding = false;
  FileId avoid{};  // the tags file: never read ahead
  // The committing thread's: the tags file when the run made it (it did
  // not exist at the start), known once it is.
  bool made = false;
  FileId madeTags{};
  TagTemplate tagTemplate;  // OutputFormat taken apart

  std::mutex lock;
  std::condition_variable workersWake;
  std::condition_variable committerWake;
  std::atomic<size_t> head{0};  // the target the driver is at
  size_t nextClaim = 0;
  size_t workersWaiting = 0;
  // The target the committing thread waits for, set under lock; read by a
  // worker that makes a record ready again without taking the lock unless
  // it must wake it.
  std::atomic<size_t> committerWaitsFor{SIZE_MAX};
  bool stop = false;
  size_t wakeAt = SIZE_MAX;  // the head at which waiting workers have room again
  std::atomic<size_t> heldBytes{0};
  std::vector<PlatformThread> workers;

  // Under lock: the next target whose size is to be looked at, the large
  // targets found and not yet claimed, and the farthest one claimed early.
  size_t sizedUpTo = 0;
  std::set<std::pair<size_t, size_t>> large;  // (target, reckoned bytes)
  size_t farthestEarly = 0;
  std::atomic<size_t> earlyBytes{0};

  // Headers that are no target under the path an include builds (reached
  // through "..", say), recorded by the worker that saw the include: under
  // headersLock. Each path is recorded once; its entry stays when used.
  std::mutex headersLock;
  std::unordered_map<std::string, struct HeaderEntry*> headers;
  std::atomic<size_t> headerBytes{0};
  std::atomic<const HeaderEntry*> committerWaitsForHeader{nullptr};

  // Records replayed or never needed, kept for their blocks: a worker takes
  // one for its next file. They are emptied, and their large blocks given
  // back, by the worker that takes one: the committing thread has better
  // things to do than return memory to the system.
  std::mutex spareLock;
  std::vector<AheadRecord*> spare;
  size_t spareKept = 0;  // records kept beyond this many are released
  // Bytes of the blocks that emptying the spare records would give back,
  // at most (a record taken meanwhile is emptied by its taker). Past
  // kSpareBytesHeld, a waiting worker is woken to give them back.
  std::atomic<size_t> spareBytes{0};
};

constexpr size_t kSpareBytesHeld = size_t{32} << 20;

// The bytes of the blocks of r that Empty gives back.
size_t LargeBytes(const AheadRecord* r) {
  size_t bytes = r->textCapacity > kLargestKeptBlock ? r->textCapacity : 0;
  for (const Buffer* b : {&r->events, &r->addKeys, &r->questions, &r->includes, &r->answers})
    if (b->capacity > kLargestKeptBlock) bytes += b->capacity;
  return bytes;
}

void PutSpare(Run& run, AheadRecord* r) {
  if (r == nullptr) return;
  size_t large = LargeBytes(r);
  {
    std::lock_guard<std::mutex> guard(run.spareLock);
    run.spare.push_back(r);
  }
  // Woken without the run's lock, which the caller may hold: a worker that
  // misses it gives them back the next time it looks.
  if (large != 0 && run.spareBytes.fetch_add(large) + large > kSpareBytesHeld) run.workersWake.notify_one();
}

// On a worker: every spare record emptied, the ones beyond spareKept
// released.
void EmptySpares(Run& run) {
  std::vector<AheadRecord*> taken;
  {
    std::lock_guard<std::mutex> guard(run.spareLock);
    taken.swap(run.spare);
    run.spare.reserve(taken.capacity());
  }
  run.spareBytes.store(0);
  std::vector<AheadRecord*> kept;
  for (AheadRecord* r : taken) {
    if (kept.size() < run.spareKept) {
      Empty(r);
      kept.push_back(r);
    } else {
      Free(r);
    }
  }
  std::lock_guard<std::mutex> guard(run.spareLock);
  for (AheadRecord* r : kept) run.spare.push_back(r);
}

// On a worker only.
AheadRecord* TakeSpare(Run& run) {
  AheadRecord* extra[8];
  size_t extras = 0;
  AheadRecord* r = nullptr;
  {
    std::lock_guard<std::mutex> guard(run.spareLock);
    if (run.spare.empty()) return nullptr;
    r = run.spare.back();
    run.spare.pop_back();
    while (run.spare.size() > run.spareKept && extras < 8) {
      extra[extras++] = run.spare.back();
      run.spare.pop_back();
    }
  }
  for (size_t k = 0; k < extras; ++k) Free(extra[k]);
  Empty(r);
  return r;
}

// A large file's reckoned bytes, no longer held once its record is done with.
void EndEarly(Run& run, Slot& slot) {
  size_t bytes = slot.early.exchange(0);
  if (bytes != 0) run.earlyBytes.fetch_sub(bytes);
}

// Made by StartScanningAhead; never released while a worker may run, so
// that an exit on another thread leaves nothing a worker uses destroyed.
Run* TheRun = nullptr;

// Scans path ahead into r. False when the file was not read.
// The record of a slot never to be replayed, given back for its blocks.
void ReleaseRecord(Run& run, Slot& slot) {
  EndEarly(run, slot);
  AheadRecord* r = slot.record;
  slot.record = nullptr;
  if (r == nullptr) return;
  run.heldBytes.fetch_sub(SizeOf(r));
  PutSpare(run, r);
}

// Records the scan of the text in r, made afresh.
// Its names are kept as added at target's turn, for later targets' guesses.
void RecordScan(Run& run, const char* path, size_t target, Speculation& s, AheadRecord* r) {
  s.replay = false;
  s.target = static_cast<uint32_t>(target);
  r->target = s.target;
  s.questions = 0;
  s.record = r;
  s.tagTemplate = &run.tagTemplate;
  SplitTagFields(r->shownName.c_str(), s.tagFields);
  s.statementStart = false;
  LocalClear(s.own);
  LocalClear(s.asked);
  LocalClear(s.guessed);

  // Every "no" that a name committed before this mark would have made "yes"
  // was seen by the worker; only names added after it are checked.
  r->mark = SharedNamesMark(*SharedTypeWords);
  SourceFrame frame{};
  InputOpenText(frame, r->text, r->length);
  frame.name = path;
  frame.shownName = r->shownName;
  CurrentFrame() = &frame;
  PendingChar() = 0;
  CurrentSpeculation() = &s;
  ScanSource();
  CurrentSpeculation() = nullptr;
  CurrentFrame() = nullptr;
  InputClose(frame);
  PutKind(&s, kEnd);
  s.record = nullptr;
  r->failed = r->events.failed || r->addKeys.failed || r->questions.failed || r->includes.failed ||
              r->answers.failed || s.own.failed || s.asked.failed || s.guessed.failed;
  if (s.own.failed || s.asked.failed || s.guessed.failed) {
    // Started afresh for the next file.
    s.own.failed = !LocalInit(s.own, 256);
    s.asked.failed = !LocalInit(s.asked, 256);
    s.guessed.failed = !LocalInit(s.guessed, 256);
  }
  if (r->failed) return;
  for (size_t k = 0; k < r->addKeys.used; k += 8) {
    uint64_t key;
    std::memcpy(&key, r->addKeys.data + k, 8);
    PendingAdd(*Pending, key, static_cast<uint32_t>(target));
  }
}

bool ScanAhead(Run& run, const char* path, size_t target, Speculation& s, AheadRecord* r) {
  char* bytes = reinterpret_cast<char*>(r->text);
  size_t size = 0;
  bool read = PlatformReadWholeFile(path, run.avoiding ? &run.avoid : nullptr, bytes, r->textCapacity, size,
                                    r->shownName, r->id);
  r->text = reinterpret_cast<unsigned char*>(bytes);
  if (!read) return false;
  bool ended = false;
  r->length = ApplyTextMode(r->text, size, ended);
  RecordScan(run, path, target, s, r);
  return true;
}

// A new record, from the spare ones or made; none when memory runs out.
AheadRecord* NewRecord(Run& run) {
  AheadRecord* r = TakeSpare(run);
  if (r == nullptr) {
    void* memory = std::malloc(sizeof(AheadRecord));
    if (memory != nullptr) r = new (memory) AheadRecord;
  }
  return r;
}

// The record of path scanned ahead at target's turn; none when the file was
// not read or memory ran out (the committing thread then reads it itself).
AheadRecord* RecordAhead(Run& run, const char* path, size_t target, Speculation& s) {
  AheadRecord* r = NewRecord(run);
  if (r == nullptr) return nullptr;
  bool scanned = false;
  try {
    scanned = ScanAhead(run, path, target, s, r);
  } catch (const std::bad_alloc&) {
    CurrentSpeculation() = nullptr;
    CurrentFrame() = nullptr;
    PendingChar() = 0;
  }
  if (scanned) return r;
  Empty(r);
  PutSpare(run, r);
  return nullptr;
}

// Headers recorded ahead take at most this many bytes.
constexpr size_t kHeaderBytesHeld = size_t{128} << 20;

// The includes of a record, in order: (quoted, name).
using IncludeList = std::vector<std::pair<bool, std::string>>;

bool IncludesOf(const AheadRecord* r, IncludeList& out) {
  out.clear();
  if (r->failed) return true;
  try {
    for (size_t k = 0; k < r->includes.used; k += 4) {
      uint32_t offset;
      std::memcpy(&offset, r->includes.data + k, 4);
      const unsigned char* p = r->events.data + offset;
      out.emplace_back(p[1] != 0, std::string(reinterpret_cast<const char*>(p + 3), p[2]));
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

// Records the headers that the includes of includer (in order, from its
// record) will open, when no target stands under the path the include
// builds, and the headers those include in turn. Each path is tried as
// FollowInclude will try it: a quoted name beside its includer first, then
// in IncludeDir.
void RecordIncludedHeaders(Run& run, Speculation& s, size_t target, const std::string& includer,
                           IncludeList& includes) {
  struct Pending {
    std::string includer;
    IncludeList includes;
  };
  const size_t limit = HostPathLimits().path;
  const char* includeDir = Settings.IncludeDir != nullptr ? Settings.IncludeDir : "";
  try {
    std::vector<Pending> pending;
    pending.push_back({includer, std::move(includes)});
    std::string path;
    while (!pending.empty()) {
      Pending next = std::move(pending.back());
      pending.pop_back();
      for (const auto& include : next.includes) {
        for (int attempt = include.first ? 0 : 1; attempt < 2; ++attempt) {
          if (attempt == 0) {
            PathParts parts;
            SplitPath(next.includer.c_str(), parts);
            path = parts.drive + parts.directory + include.second;
          } else {
            path = includeDir + include.second;
          }
          if (path.size() >= limit) continue;
          // A target is the slots' business; one that exists is opened,
          // so the include goes no further.
          if (run.places.count(path) != 0) break;
          if (run.headerBytes.load(std::memory_order_relaxed) >= kHeaderBytesHeld) return;
          HeaderEntry* entry = nullptr;
          {
            std::lock_guard<std::mutex> guard(run.headersLock);
            auto found = run.headers.find(path);
            if (found == run.headers.end()) {
              entry = new HeaderEntry;
              run.headers.emplace(path, entry);
            } else if (found->second->state.load() == kClaimed || found->second->read) {
              break;  // recorded, or being recorded, by another: it opens
            } else {
              continue;  // not read: the include may go on to the next path
            }
          }
          // From here the entry is made ready whatever happens.
          AheadRecord* header = RecordAhead(run, path.c_str(), target, s);
          IncludeList inner;
          if (header != nullptr) {
            run.headerBytes.fetch_add(SizeOf(header));
            IncludesOf(header, inner);
          }
          entry->record = header;
          entry->read = header != nullptr;
          entry->state.store(kReady);
          if (run.committerWaitsForHeader.load() == entry) {
            std::lock_guard<std::mutex> guard(run.lock);
            run.committerWake.notify_one();
          }
          if (header == nullptr) continue;
          if (!inner.empty()) pending.push_back({path, std::move(inner)});
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // What is not recorded is scanned by the committing thread.
    CurrentSpeculation() = nullptr;
    CurrentFrame() = nullptr;
    PendingChar() = 0;
  }
}

// True when a name that the record's file was told is no type word has
// become one since the record was made (its replay would stop there), or
// is now known to be added by an earlier target (made again, the record
// would guess it).
bool Outdated(const AheadRecord* r) {
  if (r->failed) return false;
  const unsigned char* offsets = r->questions.data;
  for (size_t k = 0; k < r->questions.used; k += 4) {
    uint32_t offset;
    std::memcpy(&offset, offsets + k, 4);
    const unsigned char* p = r->events.data + offset;
    uint32_t hash;
    std::memcpy(&hash, p + 1, 4);
    size_t length = p[9];
    const char* text = reinterpret_cast<const char*>(p + 10);
    if (SharedNamesContains(*SharedTypeWords, text, length, hash)) return true;
    uint32_t first = PendingFirst(*Pending, PendingKey(text, length, hash));
    if (first != 0 && first - 1 < r->target) return true;
  }
  return false;
}

// For a worker with nothing to scan: the first record ahead of the
// committing thread made before type words it asked about were added is
// made again, from the text it holds, so that the committing thread need
// not scan the file itself. False when there was none.
// Records of large files claimed early are looked at first: the committing
// thread would take longest to scan one of them again.
bool ReviseOne(Run& run, Speculation& s, size_t from, size_t to) {
  if (to <= from) return false;
  uint64_t now = SharedNamesMark(*SharedTypeWords);
  for (size_t k = from; k < 2 * to - from; ++k) {
    bool earlyOnly = k < to;
    size_t i = earlyOnly ? k : k - (to - from);
    Slot& slot = run.slots[i];
    if (earlyOnly && slot.early.load(std::memory_order_relaxed) == 0) continue;
    // Looked at again only after some names were added: each look walks
    // the record's events.
    uint64_t checked = slot.checkedUpTo.load();
    if (checked >= now || now - checked < kRecheckAfter || slot.state.load() != kReady) continue;
    int expected = kReady;
    if (!slot.state.compare_exchange_strong(expected, kClaimed)) continue;
    AheadRecord* r = slot.record;
    bool revised = false;
    if (r != nullptr && Outdated(r)) {
      run.heldBytes.fetch_sub(SizeOf(r));
      Empty(r, false);
      try {
        RecordScan(run, run.paths[i].c_str(), i, s, r);
      } catch (const std::bad_alloc&) {
        // Half made: the committing thread scans the file from its text.
        CurrentSpeculation() = nullptr;
        CurrentFrame() = nullptr;
        PendingChar() = 0;
        r->failed = true;
      }
      run.heldBytes.fetch_add(SizeOf(r));
      revised = true;
    }
    slot.checkedUpTo.store(revised ? r->mark : now);
    slot.state.store(kReady);
    if (run.committerWaitsFor.load() == i) {
      std::lock_guard<std::mutex> guard(run.lock);
      run.committerWake.notify_one();
    }
    // The driver went past it meanwhile: nobody else releases it.
    expected = kReady;
    if (i < run.head.load() && slot.state.compare_exchange_strong(expected, kTaken)) ReleaseRecord(run, slot);
    if (revised) return true;
  }
  return false;
}

void LocalRelease(LocalNames& set) {
  std::free(set.slots);
  set.slots = nullptr;
  Release(set.store);
}

void WorkerLoop(void* argument) {
  Run* run = static_cast<Run*>(argument);
  AllocationFailureThrows = true;
  Speculation s;
  LocalInit(s.own, 256);
  LocalInit(s.asked, 256);
  LocalInit(s.guessed, 256);
  struct Release {
    Speculation& s;
    ~Release() {
      LocalRelease(s.own);
      LocalRelease(s.asked);
      LocalRelease(s.guessed);
    }
  } release{s};
  std::vector<long long> sizes;
  // The mark of the type words when this worker last looked for a record
  // to make again and found none: until names are added, none is found.
  uint64_t lookedAt = 0;
  bool looked = false;
  for (;;) {
    size_t i;
    bool early = false;
    SharedNamesPrepare(*SharedTypeWords);
    {
      std::unique_lock<std::mutex> guard(run->lock);
      for (;;) {
        size_t head = run->head.load(std::memory_order_relaxed);
        if (run->nextClaim < head) run->nextClaim = head;
        const size_t count = run->paths.size();
        if (run->stop || head >= count) return;
        size_t earlyBytes = run->earlyBytes.load(std::memory_order_relaxed);
        if (run->nextClaim < count && run->nextClaim < head + run->window &&
            (run->nextClaim == head ||
             run->heldBytes.load(std::memory_order_relaxed) < kRecordBytesHeld + earlyBytes))
          break;
        // Nothing in the window: a large file ahead is claimed early.
        while (!run->large.empty() && run->large.begin()->first < run->nextClaim) run->large.erase(run->large.begin());
        // Claimed only so far ahead as its scan takes: the earlier it is
        // scanned, the more names committed after may make it outdated.
        if (!run->large.empty() && run->large.begin()->first < head + run->window + run->large.begin()->second / 2048 &&
            (earlyBytes == 0 || earlyBytes + run->large.begin()->second <= kEarlyBytesHeld)) {
          auto first = run->large.begin();
          size_t target = first->first;
          size_t bytes = first->second;
          run->large.erase(first);
          int expected = kWaiting;
          if (!run->slots[target].state.compare_exchange_strong(expected, kClaimed)) continue;
          run->slots[target].early.store(bytes);
          run->earlyBytes.fetch_add(bytes);
          if (target > run->farthestEarly) run->farthestEarly = target;
          i = target;
          early = true;
          break;
        }
        // Else the sizes of more targets ahead are looked at.
        size_t from = run->sizedUpTo > run->nextClaim ? run->sizedUpTo : run->nextClaim;
        size_t end = head + kSizesLookedAhead < count ? head + kSizesLookedAhead : count;
        if (from < end) {
          if (end > from + kSizesBatch) end = from + kSizesBatch;
          run->sizedUpTo = end;
          guard.unlock();
          sizes.clear();
          for (size_t k = from; k < end; ++k) {
            sizes.push_back(run->slots[k].state.load() == kWaiting ? PlatformPathSize(run->paths[k].c_str()) : -1);
          }
          guard.lock();
          for (size_t k = from; k < end; ++k) {
            long long size = sizes[k - from];
            if (size >= kLargeFile) run->large.emplace(k, 2 * static_cast<size_t>(size));
          }
          continue;
        }
        // Nothing to scan ahead: a record made too early is made again.
        uint64_t mark = SharedNamesMark(*SharedTypeWords);
        if (!looked || mark - lookedAt >= kRecheckAfter) {
          size_t to = run->nextClaim > run->farthestEarly ? run->nextClaim : run->farthestEarly + 1;
          guard.unlock();
          bool revised = ReviseOne(*run, s, head + 1, to);
          guard.lock();
          looked = !revised;
          lookedAt = mark;
          // What happened meanwhile (the end, the driver moving on) is
          // seen before waiting: its wake-up is past.
          if (revised || run->stop || run->head.load(std::memory_order_relaxed) != head) continue;
        }
        // Woken when half the window is free again (or the committing
        // thread moved on, when it was the bytes held, or all is claimed),
        // not for every step.
        size_t wakeAt = run->nextClaim >= count ? head + kRevisionStep
                        : run->nextClaim >= head + run->window ? run->nextClaim - run->window / 2
                                                                : head + 1;
        if (wakeAt < run->wakeAt) run->wakeAt = wakeAt;
        if (run->spareBytes.load() > kSpareBytesHeld) {
          guard.unlock();
          EmptySpares(*run);
          guard.lock();
          continue;
        }
        ++run->workersWaiting;
        run->workersWake.wait(guard);
        --run->workersWaiting;
      }
      if (!early) i = run->nextClaim++;
    }
    Slot& slot = run->slots[i];
    int expected = kWaiting;
    if (!early && !slot.state.compare_exchange_strong(expected, kClaimed)) continue;
    AheadRecord* r = RecordAhead(*run, run->paths[i].c_str(), i, s);
    // Taken before the record is handed over: the committing thread may
    // release it at once.
    IncludeList includes;
    if (r != nullptr) IncludesOf(r, includes);
    {
    std::lock_guard<std::mutex> guard(run->lock);
    if (i < run->head.load(std::memory_order_relaxed)) {
      // The driver went past it while it was scanned: never needed.
      if (r != nullptr) {
        Empty(r);
        PutSpare(*run, r);
      }
      EndEarly(*run, slot);
      slot.state.store(kTaken);
      continue;
    }
    slot.record = r;
    // A file not read ahead has nothing to revise.
    slot.checkedUpTo.store(r != nullptr ? r->mark : UINT64_MAX);
    run->heldBytes.fetch_add(SizeOf(r));
    slot.state.store(kReady);
    if (run->committerWaitsFor == i) run->committerWake.notify_one();
    }
    if (!includes.empty()) RecordIncludedHeaders(*run, s, i, run->paths[i], includes);
  }
}

// Scans the file of the record again on this thread, from its start:
// answers from the record and no effects up to question liveFrom, then for
// real; with replayed false, all of it for real.
void ScanAgain(AheadRecord* r, const char* name, bool replayed, uint32_t liveFrom) {
  SourceFrame frame{};
  InputOpenText(frame, r->text, r->length);
  frame.outer = CurrentFrame();
  frame.name = name;
  frame.shownName = r->shownName;
  CurrentFrame() = &frame;
  Speculation replay;
  replay.replay = true;
  replay.answers = r->answers.data;
  replay.liveFrom = liveFrom;
  Speculation* outer = CurrentSpeculation();
  CurrentSpeculation() = replayed ? &replay : nullptr;
  ScanSource();
  CurrentSpeculation() = outer;
  CurrentFrame() = frame.outer;
  InputClose(frame);
}

constexpr size_t kSlotsFetchedAhead = 16;
constexpr size_t kTextsFetchedAhead = 6;

// Replays the record of the file named name at its turn.
void Commit(AheadRecord* r, const char* name) {
  const char* shown = r->shownName.c_str();
  ConsolePrint(kMsgFileLine, shown);
  ConsoleFlush();
  if (r->failed) {
    ScanAgain(r, name, false, 0);
    return;
  }
  const unsigned char* p = r->events.data;
  // The table slots of the names to add are fetched some adds ahead, and
  // the text a slot refers to a few adds later.
  const unsigned char* keys = r->addKeys.data;
  const size_t addCount = r->addKeys.used / 8;
  auto hashOf = [keys](size_t add) {
    uint64_t key;
    std::memcpy(&key, keys + 8 * add, 8);
    return static_cast<uint32_t>(key >> 32);
  };
  size_t adds = 0;
  for (size_t i = 0; i < kSlotsFetchedAhead && i < addCount; ++i) SharedNamesPrefetch(*SharedTypeWords, hashOf(i));
  for (;;) {
    unsigned char kind = *p++;
    // The serial scan looks at the key at every statement start.
    if ((kind & kAfterStatementStart) != 0 && EscapeStop(shown)) return;
    switch (kind & ~kAfterStatementStart) {
      case kEnd:
        return;
      case kTag: {
        uint32_t length = Get32(p);
        WriteTagLines(reinterpret_cast<const char*>(p), length);
        p += length;
        break;
      }
      case kAdd: {
        if (adds + kSlotsFetchedAhead < addCount) SharedNamesPrefetch(*SharedTypeWords, hashOf(adds + kSlotsFetchedAhead));
        if (adds + kTextsFetchedAhead < addCount)
          SharedNamesPrefetchText(*SharedTypeWords, hashOf(adds + kTextsFetchedAhead));
        ++adds;
        uint32_t hash = Get32(p);
        size_t length = *p++;
        if (!SharedNamesAdd(*SharedTypeWords, reinterpret_cast<const char*>(p), length, hash)) DieOfMemory();
        p += length + 1;
        break;
      }
      case kQuestion:
      case kGuess: {
        uint32_t hash = Get32(p);
        uint32_t question = Get32(p);
        size_t length = *p++;
        const char* text = reinterpret_cast<const char*>(p);
        // A "no" fails when a file committed before made the name a type
        // word; a guessed "yes" when the file that was to make it one
        // before this one's turn did not.
        bool fails = (kind & ~kAfterStatementStart) == kQuestion
                         ? SharedNamesAddedSince(*SharedTypeWords, text, length, hash, r->mark)
                         : !SharedNamesContains(*SharedTypeWords, text, length, hash);
        if (fails) {
          ScanAgain(r, name, true, question);
          return;
        }
        p += length + 1;
        break;
      }
      case kInclude: {
        bool quoted = *p++ != 0;
        size_t length = *p++;
        FollowInclude(name, reinterpret_cast<const char*>(p), quoted);
        p += length + 1;
        break;
      }
      case kAsm: {
        uint32_t line = Get32(p);
        ReportError(kMsgAsm, shown, static_cast<int>(line));
        break;
      }
      default:
        return;
    }
  }
}

}  // namespace

namespace {
int CommitScannedAhead(const char* name);
}  // namespace

bool StartScanningAhead(unsigned threads, const NameList& targets) {
  if (threads < 2) return false;
  Run* run = new Run;
  for (const NameNode* node = targets.first; node != nullptr; node = node->next) {
    run->places.emplace(node->name, run->paths.size());
    run->paths.emplace_back(node->name);
  }
  run->slots = new Slot[run->paths.size() + 1];
  for (size_t i = 0; i < run->paths.size(); ++i) {
    // An excluded file is never read.
    if (ListContains(DoneFiles, run->paths[i].c_str())) run->slots[i].state.store(kTaken);
  }
  run->avoiding = PlatformOutputFileId(Settings.OutputFileName, run->avoid);
  CompileTagTemplate(Settings.OutputFormat != nullptr ? Settings.OutputFormat : "", run->tagTemplate);
  size_t workers = threads - 1;
  run->window = 32 * workers + 64;
  run->spareKept = 4 * workers + 8;
  run->spare.reserve(run->window + 2 * run->spareKept);

  PlatformReturnLargeBlocks();
  SharedTypeWords = SharedNamesCreate();
  if (SharedTypeWords == nullptr) DieOfMemory();
  Pending = NewPendingNames(run->paths.size());
  if (Pending == nullptr) DieOfMemory();
  for (const NameNode* node = TypeNames.first; node != nullptr; node = node->next) {
    if (!SharedNamesAdd(*SharedTypeWords, node->name, node->length, NameHash(node->name, node->length)))
      DieOfMemory();
  }

  ScanAheadHooks = SpeculationHooks{SpeculateTypeWord, SpeculateAddTypeWord, SpeculateTag,
                                    SpeculateAsm,      SpeculateStatementStart, SpeculateInclude};

  // A thread that cannot be had (no memory for its stack) leaves the run to
  // the ones that could.
  run->workers.reserve(workers);
  for (size_t i = 0; i < workers; ++i) {
    PlatformThread thread;
    if (!PlatformStartThread(WorkerLoop, run, thread)) break;
    run->workers.push_back(thread);
  }
  if (run->workers.empty()) {
    SharedNamesDestroy(SharedTypeWords);
    SharedTypeWords = nullptr;
    FreePendingNames(Pending);
    Pending = nullptr;
    delete[] run->slots;
    delete run;
    return false;
  }
  TheRun = run;
  CommitScannedAheadHook = CommitScannedAhead;
  return true;
}

void TargetDone() {
  Run* run = TheRun;
  std::lock_guard<std::mutex> guard(run->lock);
  size_t head = run->head.load(std::memory_order_relaxed);
  if (head < run->paths.size()) {
    Slot& slot = run->slots[head];
    int expected = kWaiting;
    if (!slot.state.compare_exchange_strong(expected, kTaken) && expected == kReady &&
        slot.state.compare_exchange_strong(expected, kTaken)) {
      // Done before its turn (an include reached it under another spelling
      // first, or it was passed over): its record is never replayed.
      ReleaseRecord(*run, slot);
    }
    // A record still being made is released by its worker, which sees the
    // head gone past it.
  }
  run->head.store(head + 1);
  if (run->workersWaiting > 0 && head + 1 >= run->wakeAt) {
    run->wakeAt = SIZE_MAX;
    run->workersWake.notify_all();
  }
}

namespace {

// Opens a header reached only by include, as ProcessSourceFile would, and
// reads it whole; its record is replayed when the file holds the text it
// was made from (with the file open meanwhile, as it would be while
// scanned), else the text read here is scanned. 0 when it cannot be opened.
// True when name is the tags file, made during the run: a worker may have
// read it ahead, and it grows while it is scanned.
bool IsTagsFileMadeByTheRun(Run& run, const char* name) {
  if (run.avoiding || !TagFileOpened()) return false;
  if (!run.made) run.made = PlatformOutputFileId(Settings.OutputFileName, run.madeTags);
  FileId id;
  return run.made && PlatformOutputFileId(name, id) && id.device == run.madeTags.device &&
         id.file == run.madeTags.file;
}

int ReplayHeader(Run& run, AheadRecord* r, const char* name) {
  // Read as the serial run reads it, block by block while its own tags go on
  // growing it.
  if (IsTagsFileMadeByTheRun(run, name)) return -1;
  int handle = PlatformOpenRead(name);
  if (handle < 0) return 0;
  FileId id;
  if (PlatformOpenedFileId(handle, id) && !FirstOpeningOf(id)) {
    PlatformClose(handle);
    return 1;
  }
  std::string shown;
  PlatformOpenedPath(handle, shown);
  long long expected = PlatformFileSize(handle);
  size_t capacity = expected >= 0 ? static_cast<size_t>(expected) + 2 : 4096;
  unsigned char* text = static_cast<unsigned char*>(AllocOrDie(capacity));
  size_t size = 0;
  for (;;) {
    if (capacity - size < 2) {
      unsigned char* larger = static_cast<unsigned char*>(std::realloc(text, capacity * 2));
      if (larger == nullptr) {
        std::free(text);
        DieOfMemory();
      }
      text = larger;
      capacity *= 2;
    }
    // A read that fails ends the text there, as it ends a scan.
    long n = PlatformRead(handle, text + size, capacity - size - 1);
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  bool ended = false;
  size_t length = ApplyTextMode(text, size, ended);
  if (shown == r->shownName && length == r->length && std::memcmp(text, r->text, length) == 0) {
    std::free(text);
    Commit(r, name);
  } else {
    SourceFrame frame{};
    InputOpenText(frame, text, length);
    frame.outer = CurrentFrame();
    frame.name = name;
    frame.shownName = shown;
    CurrentFrame() = &frame;
    ConsolePrint(kMsgFileLine, frame.shownName.c_str());
    ConsoleFlush();
    ScanSource();
    CurrentFrame() = frame.outer;
    InputClose(frame);
    std::free(text);
  }
  PlatformClose(handle);
  return 1;
}

// A header reached only by include, recorded ahead: replayed at its
// include. -1 when it was not recorded.
int CommitHeader(Run* run, const char* name) {
  HeaderEntry* entry;
  {
    std::lock_guard<std::mutex> guard(run->headersLock);
    auto found = run->headers.find(name);
    if (found == run->headers.end()) return -1;
    entry = found->second;
  }
  if (entry->state.load() == kClaimed) {
    std::unique_lock<std::mutex> guard(run->lock);
    run->committerWaitsForHeader = entry;
    run->committerWake.wait(guard, [&] { return entry->state.load() != kClaimed; });
    run->committerWaitsForHeader = nullptr;
  }
  int expected = kReady;
  if (!entry->state.compare_exchange_strong(expected, kTaken)) return -1;
  AheadRecord* r = entry->record;
  entry->record = nullptr;
  if (r == nullptr) return -1;
  run->headerBytes.fetch_sub(SizeOf(r));
  int result = ReplayHeader(*run, r, name);
  PutSpare(*run, r);
  return result;
}

int CommitScannedAhead(const char* name) {
  Run* run = TheRun;
  size_t head = run->head.load(std::memory_order_relaxed);
  size_t place;
  if (head < run->paths.size() && run->paths[head] == name) {
    place = head;
  } else {
    auto found = run->places.find(name);
    if (found == run->places.end()) return CommitHeader(run, name);
    if (found->second < head) return -1;
    place = found->second;
  }
  Slot& slot = run->slots[place];
  for (;;) {
    int expected = kWaiting;
    // Not scanned ahead yet: scanned here, now.
    if (slot.state.compare_exchange_strong(expected, kTaken)) return -1;
    if (expected == kTaken) return -1;
    // Taken from a worker that may be about to make it again.
    if (expected == kReady && slot.state.compare_exchange_strong(expected, kTaken)) break;
    if (expected == kClaimed) {
      std::unique_lock<std::mutex> guard(run->lock);
      run->committerWaitsFor = place;
      run->committerWake.wait(guard, [&] { return slot.state.load() != kClaimed; });
      run->committerWaitsFor = SIZE_MAX;
    }
  }
  EndEarly(*run, slot);
  AheadRecord* r = slot.record;
  slot.record = nullptr;
  // Not read ahead (it needs the case-insensitive view, it is the tags file,
  // or memory ran out): opened and scanned as usual.
  if (r == nullptr) return -1;
  // Opened before under another name: done, as the serial run finds it.
  if (FirstOpeningOf(r->id)) Commit(r, name);
  run->heldBytes.fetch_sub(SizeOf(r));
  PutSpare(*run, r);
  return 1;
}

}  // namespace

void WaitForScansAhead() {
  Run* run = TheRun;
  size_t end = run->paths.size() < run->window ? run->paths.size() : run->window;
  std::unique_lock<std::mutex> guard(run->lock);
  for (size_t i = 0; i < end; ++i) {
    run->committerWaitsFor = i;
    run->committerWake.wait(guard, [&] {
      int state = run->slots[i].state.load();
      return state == kReady || state == kTaken;
    });
  }
  run->committerWaitsFor = SIZE_MAX;
  // And the headers those include: done once every worker waits.
  while (run->workersWaiting < run->workers.size()) run->committerWake.wait_for(guard, std::chrono::milliseconds(1));
}

void StopScanningAhead() {
  Run* run = TheRun;
  if (run == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(run->lock);
    run->stop = true;
    run->workersWake.notify_all();
  }
  for (PlatformThread& worker : run->workers) PlatformJoinThread(worker);
  for (size_t i = 0; i < run->paths.size(); ++i) Free(run->slots[i].record);
  for (AheadRecord* r : run->spare) Free(r);
  for (auto& header : run->headers) {
    Free(header.second->record);
    delete header.second;
  }
  delete[] run->slots;
  delete run;
  TheRun = nullptr;
  CommitScannedAheadHook = nullptr;
  SharedNamesDestroy(SharedTypeWords);
  SharedTypeWords = nullptr;
  FreePendingNames(Pending);
  Pending = nullptr;
}
