/* kanji.h  漢字（シフトJIS）処理 */
#include "kanjitbl.h"

/* True for 0x81 to 0x9F and 0xE0 to 0xFC. The cast keeps a signed char above 0x7F from comparing
   as negative. The argument is evaluated up to four times, so it must have no side effects. */
#define IS_KANJI1(c) \
    ((BYTE)(c) >= 0x81 && (BYTE)(c) <= 0x9F || \
     (BYTE)(c) >= 0xE0 && (BYTE)(c) <= 0xFC)

extern int kanji_width();
