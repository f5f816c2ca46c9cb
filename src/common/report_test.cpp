#include "common/report.h"

#include <gtest/gtest.h>

#include "common/messages.h"
#include "platform/console_fake.h"

TEST(ReportError, PrefixTemplateNamesAndLineBreak) {
  FakeConsoleReset();
  ReportError(kMsgNotFound, "list.rsp");
  EXPECT_EQ(FakeConsoleOutput(), "Error : list.rsp Not Found!\n");

  // An empty name leaves two blanks between the colon and the text.
  FakeConsoleReset();
  ReportError(kMsgNotFound, "");
  EXPECT_EQ(FakeConsoleOutput(), "Error :  Not Found!\n");

  // A name inside a Shift-JIS template, and a number; a long name is never cut.
  FakeConsoleReset();
  std::string longName(500, 'n');
  ReportError(kMsgAsm, longName.c_str(), 7);
  EXPECT_EQ(FakeConsoleOutput(), "Error : " + longName +
                                     "(7) asm\x95\xB6\x82\xCD\x8F\x88\x97\x9D\x82\xC5\x82\xAB\x82\xC8\x82\xA2!!\n");
}

TEST(ConsolePrint, NoLineBreakOfItsOwn) {
  FakeConsoleReset();
  ConsolePrint(kMsgWrongParameter, "/v");
  ConsolePrint(kMsgWrongParameter, "-");
  EXPECT_EQ(FakeConsoleOutput(),
            "/v\x82\xCD\x8A\xD4\x88\xE1\x82\xC1\x82\xBD\x83p\x83\x89\x83\x81\x81[\x83^\x82\xC5\x82\xB7\x81\x42"
            "-\x82\xCD\x8A\xD4\x88\xE1\x82\xC1\x82\xBD\x83p\x83\x89\x83\x81\x81[\x83^\x82\xC5\x82\xB7\x81\x42");
}
