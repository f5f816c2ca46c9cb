#include "common/messages.h"

// The build gives the version (CMakeLists.txt); the usage text and the
// banner hold four characters of it, as in "Ver.1.01".
#ifndef ZEMRAK_VERSION
#error "ZEMRAK_VERSION comes from the build"
#endif
static_assert(sizeof(ZEMRAK_VERSION) == 5, "the version fills four columns of the fixed-width lines");

// the usage text, ten lines of 73 bytes
const char kUsageText[] =
    // *************************************************************************
    "*************************************************************************\n"
    // ******   Ｃ言語専用タグ出力  ZEMRAK for MSDOS        Ver.1.01      ******
    "******   \x82" "b\x8C\xBE\x8C\xEA\x90\xEA\x97p\x83^\x83O\x8Fo\x97\xCD  ZEMRAK for MSDOS        Ver." ZEMRAK_VERSION "      ******\n"
    // ******   Tags for C sources: functions, globals, structs, macros   ******
    "******   Tags for C sources: functions, globals, structs, macros   ******\n"
    // *************************************************************************
    "*************************************************************************\n"
    // 書式：zemrak [[d:][path]filename] [/f???] [/v] [/s] <return>             
    "\x8F\x91\x8E\xAE\x81" "Fzemrak [[d:][path]filename] [/f???] [/v] [/s] <return>             \n"
    //               filename タグ出力するファイルの名前は複数可能。            
    "              filename \x83^\x83O\x8Fo\x97\xCD\x82\xB7\x82\xE9\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x96\xBC\x91O\x82\xCD\x95\xA1\x90\x94\x89\xC2\x94\\\x81" "B            \n"
    //               /f???  ???の中に書かれたファイル名を対象とする。           
    "              /f???  ???\x82\xCC\x92\x86\x82\xC9\x8F\x91\x82\xA9\x82\xEA\x82\xBD\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xF0\x91\xCE\x8F\xDB\x82\xC6\x82\xB7\x82\xE9\x81" "B           \n"
    //               /s     サブディレクトリも検索する場合に指定する。          
    "              /s     \x83T\x83u\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A\x82\xE0\x8C\x9F\x8D\xF5\x82\xB7\x82\xE9\x8F\xEA\x8D\x87\x82\xC9\x8Ew\x92\xE8\x82\xB7\x82\xE9\x81" "B          \n"
    //               /p     ファイルごとにタグ出力するかどうかを聞く場合に指定。
    "              /p     \x83t\x83@\x83" "C\x83\x8B\x82\xB2\x82\xC6\x82\xC9\x83^\x83O\x8Fo\x97\xCD\x82\xB7\x82\xE9\x82\xA9\x82\xC7\x82\xA4\x82\xA9\x82\xF0\x95\xB7\x82\xAD\x8F\xEA\x8D\x87\x82\xC9\x8Ew\x92\xE8\x81" "B\n"
    //     その他いろいろの設定はzemrak.iniの中に書きます。                     
    "    \x82\xBB\x82\xCC\x91\xBC\x82\xA2\x82\xEB\x82\xA2\x82\xEB\x82\xCC\x90\xDD\x92\xE8\x82\xCDzemrak.ini\x82\xCC\x92\x86\x82\xC9\x8F\x91\x82\xAB\x82\xDC\x82\xB7\x81" "B                     \n"
    ;
// the start banner, five lines
const char kStartBanner[] =
    // /****************************************************
    "/****************************************************\n"
    // Ｃ言語専用タグ出力   ZEMRAK for MSDOS       Ver.1.01 
    "\x82" "b\x8C\xBE\x8C\xEA\x90\xEA\x97p\x83^\x83O\x8Fo\x97\xCD   ZEMRAK for MSDOS       Ver." ZEMRAK_VERSION " \n"
    //   Tags for C sources, MS-DOS style, on this host     
    "  Tags for C sources, MS-DOS style, on this host     \n"
    // *****************************************************/
    "*****************************************************/\n"
    // タグファイルの作成を開始します。
    "\x83^\x83O\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x8D\xEC\x90\xAC\x82\xF0\x8AJ\x8En\x82\xB5\x82\xDC\x82\xB7\x81" "B\n"
    ;
// Error : %s\n
const char kMsgErrorLine[] =
    "Error : %s\n";
// ファイルが見つかりませんでした。 (no file was found)
const char kMsgNoFileFound[] =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B";
// %s Not Opened!
const char kMsgNotOpened[] =
    "%s Not Opened!";
// %s Not Found!
const char kMsgNotFound[] =
    "%s Not Found!";
// Not Enough Memory!
const char kMsgNotEnoughMemory[] =
    "Not Enough Memory!";
// %s Not Written!
const char kMsgNotWritten[] =
    "%s Not Written!";
// %sは間違ったパラメータです。 (%s is a wrong parameter), no line break
const char kMsgWrongParameter[] =
    "%s\x82\xCD\x8A\xD4\x88\xE1\x82\xC1\x82\xBD\x83p\x83\x89\x83\x81\x81[\x83^\x82\xC5\x82\xB7\x81" "B";
// %s : (出力)? YES=[Return] : NO=[ESC]  (write tags?), no line break
const char kMsgPausePrompt[] =
    "%s : (\x8Fo\x97\xCD)? YES=[Return] : NO=[ESC]";
// ESC [1K CR: erases the prompt line
const char kMsgPauseDeclined[] =
    "\x1B[1K\r";
// CR, the name, 34 blanks over the prompt's tail, line break
const char kMsgPauseAccepted[] =
    "\r%s                                  \n";
// %s\n: the name of a file whose scan begins
const char kMsgFileLine[] =
    "%s\n";
// %s 中断\n (interrupted)
const char kMsgInterrupted[] =
    "%s \x92\x86\x92" "f\n";
// %s(%d) asm文は処理できない!! (asm statements cannot be handled)
const char kMsgAsm[] =
    "%s(%d) asm\x95\xB6\x82\xCD\x8F\x88\x97\x9D\x82\xC5\x82\xAB\x82\xC8\x82\xA2!!";

// Every text above with its name.
const ConsoleText kConsoleTexts[] = {
    {"kUsageText", kUsageText},
    {"kStartBanner", kStartBanner},
    {"kMsgErrorLine", kMsgErrorLine},
    {"kMsgNoFileFound", kMsgNoFileFound},
    {"kMsgNotOpened", kMsgNotOpened},
    {"kMsgNotFound", kMsgNotFound},
    {"kMsgNotEnoughMemory", kMsgNotEnoughMemory},
    {"kMsgNotWritten", kMsgNotWritten},
    {"kMsgWrongParameter", kMsgWrongParameter},
    {"kMsgPausePrompt", kMsgPausePrompt},
    {"kMsgPauseDeclined", kMsgPauseDeclined},
    {"kMsgPauseAccepted", kMsgPauseAccepted},
    {"kMsgFileLine", kMsgFileLine},
    {"kMsgInterrupted", kMsgInterrupted},
    {"kMsgAsm", kMsgAsm},
};
const int kConsoleTextCount = sizeof kConsoleTexts / sizeof kConsoleTexts[0];
