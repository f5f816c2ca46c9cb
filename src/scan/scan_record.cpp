/*
 * Packs what a scan did into growing byte buffers and reads it back one event at a time. Each
 * writer appends a kind byte and its fields to the events, with answers and ids growing beside
 * them, and ReadRecordEvent walks the events from a position its caller keeps. A buffer that runs
 * out of memory refuses writes until it is emptied, and RecordEnd gathers such failures into the
 * record's own mark.
 */
#include "scan/scan_record.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned char kAfterStatementStart = 0x80;

// Makes room for more bytes; false when memory ran out, now or before.
__attribute__((noinline)) bool Grow(RecordBuffer& b, size_t more) {
  if (b.failed) return false;
  // Doubles from 256: with 250 bytes used and 300 more wanted, the capacity becomes 1024.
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

// Every event writes through here: the common case stays in the caller.
inline bool Reserve(RecordBuffer& b, size_t more) {
  // The mark counts even when the bytes fit: a small write after a refused large one would leave a
  // gap in the events.
  if (b.used + more <= b.capacity) return !b.failed;
  return Grow(b, more);
}

void Release(RecordBuffer& b) {
  std::free(b.data);
  b = RecordBuffer();
}

void PutByte(RecordBuffer& b, unsigned char c) {
  if (Reserve(b, 1)) b.data[b.used++] = c;
}

void Put32(RecordBuffer& b, uint32_t v) {
  if (!Reserve(b, 4)) return;
  std::memcpy(b.data + b.used, &v, 4);
  b.used += 4;
}

// A name: its length (8), its bytes and a zero.
void PutName(RecordBuffer& b, const char* text, size_t length) {
  // The length must be at most 255, since one byte holds it.
  if (!Reserve(b, length + 2)) return;
  b.data[b.used] = static_cast<unsigned char>(length);
  std::memcpy(b.data + b.used + 1, text, length);
  b.data[b.used + 1 + length] = '\0';
  b.used += length + 2;
}

void Put64(RecordBuffer& b, uint64_t v) {
  if (!Reserve(b, 8)) return;
  std::memcpy(b.data + b.used, &v, 8);
  b.used += 8;
}

uint64_t Get64(const unsigned char*& p) {
  uint64_t v;
  // Fields follow single bytes and may be unaligned, hence memcpy.
  std::memcpy(&v, p, 8);
  p += 8;
  return v;
}

uint32_t Get32(const unsigned char*& p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

void GetName(const unsigned char*& p, RecordEvent& e) {
  e.length = *p++;
  e.text = reinterpret_cast<const char*>(p);
  p += e.length + 1;
}

// The kind byte of the next event, and the offset it stands at.
uint32_t PutKind(ScanRecord& r, RecordEventKind kind) {
  uint32_t offset = static_cast<uint32_t>(r.events.used);
  PutByte(r.events, static_cast<unsigned char>(kind | (r.statementStart ? kAfterStatementStart : 0)));
  r.statementStart = false;
  return offset;
}

// Blocks larger than this are not kept for the next file: a record that
// once held a file of many megabytes would hold them for the whole run.
constexpr size_t kLargestKeptBlock = size_t{256} << 10;

void EmptyBuffer(RecordBuffer& b) {
  // Release also clears the failed mark, which would otherwise refuse the next scan's writes.
  if (b.failed || b.capacity > kLargestKeptBlock) Release(b);
  b.used = 0;
}

}  // namespace

uint32_t RecordAnswer(ScanRecord& r, bool yes) {
  uint32_t q = r.questionCount++;
  RecordBuffer& a = r.answers;
  // Every eighth question opens a zero byte, so only a yes sets a bit: question 10 is bit 2 of
  // byte 1.
  if ((q & 7) == 0) PutByte(a, 0);
  if (yes && !a.failed) a.data[q >> 3] |= static_cast<unsigned char>(1u << (q & 7));
  return q;
}

void RecordQuestion(ScanRecord& r, uint32_t q, uint64_t id) {
  PutKind(r, kRecordQuestion);
  Put64(r.events, id);
  Put32(r.events, q);
  Put64(r.ids, id);
}

void RecordAdd(ScanRecord& r, uint64_t id) {
  PutKind(r, kRecordAdd);
  Put64(r.events, id);
  Put64(r.ids, id);
}

char* RecordTagStart(ScanRecord& r, size_t longest) {
  // Reserving the whole event now keeps the returned pointer valid through RecordTagEnd. With 100
  // bytes used, the kind goes to 100, the room to 101, the length to 105 and the text to 109.
  if (!Reserve(r.events, 1 + 8 + longest)) return nullptr;
  PutKind(r, kRecordTag);
  Put32(r.events, static_cast<uint32_t>(longest));
  return reinterpret_cast<char*>(r.events.data + r.events.used + 4);
}

void RecordTagEnd(ScanRecord& r, char* start, char* end) {
  // Fills the four bytes just before start, so no other event may be written since RecordTagStart.
  Put32(r.events, static_cast<uint32_t>(end - start));
  r.events.used += static_cast<size_t>(end - start);
}

void RecordInclude(ScanRecord& r, const char* name, size_t length, bool quoted) {
  PutKind(r, kRecordInclude);
  PutByte(r.events, quoted ? 1 : 0);
  PutName(r.events, name, length);
}

void RecordAsm(ScanRecord& r, uint32_t line) {
  PutKind(r, kRecordAsm);
  Put32(r.events, line);
}

void RecordEnd(ScanRecord& r) {
  PutKind(r, kRecordEnd);
  r.failed = r.failed || r.events.failed || r.answers.failed || r.ids.failed;
}

// Sets only the fields of the event's kind; the others keep their old values. The text points into
// the events buffer and lasts until that grows or is emptied. The caller must stop at kRecordEnd.
const unsigned char* ReadRecordEvent(const unsigned char* p, RecordEvent& e) {
  unsigned char byte = *p++;
  e.kind = static_cast<RecordEventKind>(byte & ~kAfterStatementStart);
  e.afterStatementStart = (byte & kAfterStatementStart) != 0;
  switch (e.kind) {
    case kRecordTag:
      e.number = Get32(p);
      e.length = Get32(p);
      e.text = reinterpret_cast<const char*>(p);
      p += e.length;
      break;
    case kRecordAdd:
      e.id = Get64(p);
      break;
    case kRecordQuestion:
      e.id = Get64(p);
      e.question = Get32(p);
      break;
    case kRecordInclude:
      e.quoted = *p++ != 0;
      GetName(p, e);
      break;
    case kRecordAsm:
      e.number = Get32(p);
      break;
    case kRecordEnd:
      break;
  }
  return p;
}

uint64_t RecordId(const ScanRecord& r, size_t k) {
  uint64_t id;
  std::memcpy(&id, r.ids.data + 8 * k, 8);
  return id;
}

// A kept text keeps its block whatever its size; shownName, file and target stay unchanged.
void EmptyRecord(ScanRecord& r, bool keepText) {
  if (!keepText) {
    if (r.textCapacity > kLargestKeptBlock) {
      std::free(r.text);
      r.text = nullptr;
      r.textCapacity = 0;
    }
    r.length = 0;
  }
  for (RecordBuffer* b : {&r.events, &r.answers, &r.ids}) EmptyBuffer(*b);
  r.questionCount = 0;
  r.statementStart = false;
  r.failed = false;
}

void FreeRecord(ScanRecord* r) {
  if (r == nullptr) return;
  std::free(r->text);
  for (RecordBuffer* b : {&r->events, &r->answers, &r->ids}) Release(*b);
  delete r;
}

// The record itself and shownName are not counted.
size_t RecordBytes(const ScanRecord* r) {
  if (r == nullptr) return 0;
  return r->textCapacity + r->events.capacity + r->answers.capacity + r->ids.capacity;
}
