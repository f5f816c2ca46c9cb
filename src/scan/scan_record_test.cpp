#include "scan/scan_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes one event of every kind, with statement starts between some, then
// reads them back: each field as written, in order, the flag only on the
// events a statement start came before.
TEST(ScanRecord, EveryEventReadsBackAsWritten) {
  ScanRecord& r = *new ScanRecord;
  RecordStatementStart(r);
  char* start = RecordTagStart(r, 40);
  ASSERT_NE(start, nullptr);
  std::memcpy(start, "a.c(3):x\r\n", 10);
  RecordTagEnd(r, start, start + 10);
  RecordAdd(r, 77);
  uint32_t q0 = RecordAnswer(r, false);
  RecordQuestion(r, q0, 1234);
  RecordStatementStart(r);
  RecordStatementStart(r);  // two in a row mark the next event once
  uint32_t q1 = RecordAnswer(r, true);
  RecordQuestion(r, q1, 9);
  RecordInclude(r, "sub/b.h", 7, true);
  RecordInclude(r, "std.h", 5, false);
  RecordAsm(r, 65536);
  RecordStatementStart(r);
  RecordEnd(r);
  ASSERT_FALSE(r.failed);

  std::vector<std::string> seen;
  RecordEvent e;
  const unsigned char* p = r.events.data;
  do {
    p = ReadRecordEvent(p, e);
    bool named = e.kind == kRecordTag || e.kind == kRecordInclude;
    std::string text = named ? std::string(e.text, e.length) : "";
    std::string row = std::to_string(e.kind) + (e.afterStatementStart ? "+" : "") + " " + text;
    if (e.kind == kRecordTag) row += " room " + std::to_string(e.number);
    if (e.kind == kRecordAdd) row += "id " + std::to_string(e.id);
    if (e.kind == kRecordQuestion) row += "id " + std::to_string(e.id) + " q" + std::to_string(e.question);
    if (e.kind == kRecordInclude) row += e.quoted ? " quoted" : " angle";
    if (e.kind == kRecordAsm) row += "line " + std::to_string(e.number);
    if (e.kind == kRecordInclude) {
      EXPECT_EQ(e.text[e.length], '\0');
    }
    seen.push_back(row);
  } while (e.kind != kRecordEnd);
  EXPECT_EQ(p, r.events.data + r.events.used);
  EXPECT_EQ(seen, (std::vector<std::string>{"1+ a.c(3):x\r\n room 40", "2 id 77", "3 id 1234 q0", "3+ id 9 q1",
                                            "4 sub/b.h quoted", "4 std.h angle", "5 line 65536", "0+ "}));

  ASSERT_EQ(RecordIdCount(r), 3u);
  EXPECT_EQ(RecordId(r, 0), 77u);
  EXPECT_EQ(RecordId(r, 1), 1234u);
  EXPECT_EQ(RecordId(r, 2), 9u);
  FreeRecord(&r);
}

// Answers are one bit each, across many bytes; emptying a record starts its
// numbering again and keeps its text only when asked to.
TEST(ScanRecord, AnswersAndEmptying) {
  ScanRecord& r = *new ScanRecord;
  std::vector<bool> given;
  for (uint32_t i = 0; i < 1000; ++i) {
    bool yes = (i * 7919) % 3 == 0;
    EXPECT_EQ(RecordAnswer(r, yes), i);
    given.push_back(yes);
  }
  RecordEnd(r);
  for (uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(RecordedAnswer(r, i), given[i]) << "question " << i;

  r.text = static_cast<unsigned char*>(std::malloc(8));
  r.textCapacity = 8;
  r.length = 7;
  EmptyRecord(r, true);
  EXPECT_EQ(r.length, 7u);
  EXPECT_EQ(r.events.used, 0u);
  EXPECT_EQ(RecordAnswer(r, true), 0u);
  EXPECT_TRUE(RecordedAnswer(r, 0));
  EmptyRecord(r, false);
  EXPECT_EQ(r.length, 0u);
  FreeRecord(&r);
}

// A tag line far longer than a block of the record: room is made for it,
// and the bytes come back whole.
TEST(ScanRecord, LongTagLine) {
  ScanRecord& r = *new ScanRecord;
  std::string line(100000, 'n');
  char* start = RecordTagStart(r, line.size() + 30);
  ASSERT_NE(start, nullptr);
  std::memcpy(start, line.data(), line.size());
  RecordTagEnd(r, start, start + line.size());
  RecordEnd(r);
  RecordEvent e;
  ReadRecordEvent(r.events.data, e);
  EXPECT_EQ(e.kind, kRecordTag);
  EXPECT_EQ(e.number, line.size() + 30);
  EXPECT_EQ(std::string(e.text, e.length), line);
  FreeRecord(&r);
}

}  // namespace
