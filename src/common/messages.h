// Every fixed text the system writes, as the exact Shift-JIS bytes, with
// its readable form in the comment. A line break in a text is the console's
// line end (the console service writes the host's form of it).
#pragma once

// the usage text, ten lines of 73 bytes
extern const char kUsageText[];
// the start banner, five lines
extern const char kStartBanner[];
// Error : %s\n
extern const char kMsgErrorLine[];
// ファイルが見つかりませんでした。 (no file was found)
extern const char kMsgNoFileFound[];
// %s Not Opened!
extern const char kMsgNotOpened[];
// %s Not Found!
extern const char kMsgNotFound[];
// Not Enough Memory!
extern const char kMsgNotEnoughMemory[];
// %s Not Written!
extern const char kMsgNotWritten[];
// %sは間違ったパラメータです。 (%s is a wrong parameter), no line break
extern const char kMsgWrongParameter[];
// %s : (出力)? YES=[Return] : NO=[ESC]  (write tags?), no line break
extern const char kMsgPausePrompt[];
// ESC [1K CR: erases the prompt line
extern const char kMsgPauseDeclined[];
// CR, the name, 34 blanks over the prompt's tail, line break
extern const char kMsgPauseAccepted[];
// %s\n: the name of a file whose scan begins
extern const char kMsgFileLine[];
// %s 中断\n (interrupted)
extern const char kMsgInterrupted[];
// %s(%d) asm文は処理できない!! (asm statements cannot be handled)
extern const char kMsgAsm[];

// Every text above with its name, for the check that the manual page
// names each one.
struct ConsoleText {
  const char* name;
  const char* text;
};
extern const ConsoleText kConsoleTexts[];
extern const int kConsoleTextCount;
