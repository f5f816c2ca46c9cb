// The record of one file scanned ahead of its turn: everything the scan did
// to the run, in order, to be done again at the file's turn, and every
// type-word answer it took that the files before it could still change.
// Names are told by their ids in the run's shared names.
//
// The events, each a byte of kind (with kAfterStatementStart when the scan
// passed a statement start since the event before), then:
//   tag       the room the serial writer asks for it (32 bits), its length
//             (32), the tag line as the tags file takes it
//   add       the name's id (64)
//   question  the name's id (64), the number of the question (32): an
//             answer that the files committed before could still change
//   include   1 when quoted (8), length (8), the name and a zero
//   asm       line (32)
//   end       the end of the scan
// Beside the events: one bit of answer for every type-word question in
// order, and the id of each add and question event in order (to fetch the
// names ahead of their events).
//
// Memory comes from malloc alone: a failure marks the record failed, and a
// failed record is never replayed (its file is scanned at its turn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

struct RecordBuffer {
  unsigned char* data = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  bool failed = false;
};

enum RecordEventKind : unsigned char {
  kRecordEnd,
  kRecordTag,
  kRecordAdd,
  kRecordQuestion,
  kRecordInclude,
  kRecordAsm,
};

struct RecordEvent {
  RecordEventKind kind;
  bool afterStatementStart;  // the scan passed a statement start just before it
  uint64_t id;               // add, question: the name's
  uint32_t question;         // question: its number in the file
  uint32_t number;           // tag: the room the writer asks for; asm: the line
  bool quoted;               // include
  const char* text;          // tag: the line; include: the name, zero-terminated
  size_t length;
};

struct ScanRecord {
  std::string shownName;          // the path the file was opened under
  FileId file{};                  // the file that was read
  unsigned char* text = nullptr;  // the file under the text-mode rules, room for the sentinel after it
  size_t length = 0;
  size_t textCapacity = 0;
  RecordBuffer events;
  RecordBuffer answers;    // one bit for each type-word question
  RecordBuffer ids;        // the id of each add and question event, 64 bits each
  uint32_t questionCount = 0;
  bool statementStart = false;  // passed since the last event
  bool failed = false;
  uint32_t target = 0;  // the target at whose turn it is replayed
};

// ---- Writing, in the order the scan does things ----

inline void RecordStatementStart(ScanRecord& r) { r.statementStart = true; }

// Takes the next question's answer; returns its number.
uint32_t RecordAnswer(ScanRecord& r, bool yes);

// A question event for question number q.
void RecordQuestion(ScanRecord& r, uint32_t q, uint64_t id);

void RecordAdd(ScanRecord& r, uint64_t id);

// Room for a tag line of at most longest bytes; nullptr when memory ran
// out. RecordTagEnd takes the end of what was written there.
char* RecordTagStart(ScanRecord& r, size_t longest);
void RecordTagEnd(ScanRecord& r, char* start, char* end);

void RecordInclude(ScanRecord& r, const char* name, size_t length, bool quoted);
void RecordAsm(ScanRecord& r, uint32_t line);

// The end event; marks the record failed when any of its memory ran out.
void RecordEnd(ScanRecord& r);

// ---- Reading ----

// The event at p into e; returns the position of the next one.
const unsigned char* ReadRecordEvent(const unsigned char* p, RecordEvent& e);

inline bool RecordedAnswer(const ScanRecord& r, uint32_t q) {
  return ((r.answers.data[q >> 3] >> (q & 7)) & 1) != 0;
}

inline size_t RecordIdCount(const ScanRecord& r) { return r.ids.used / 8; }
uint64_t RecordId(const ScanRecord& r, size_t k);

// ---- Life ----

// A record ready for another scan, its smaller blocks kept; with keepText,
// the text it holds stays, to be scanned again.
void EmptyRecord(ScanRecord& r, bool keepText);

void FreeRecord(ScanRecord* r);

// The bytes of a record's blocks, used or not.
size_t RecordBytes(const ScanRecord* r);
