/* screen.c  テキスト画面への出力 */
#include <dos.h>
#include "screen.h"

static int cursor_x, cursor_y;

void show_title(char *title)
{
    cursor_x = 0;
    cursor_y = 0;
    printf("\x1b[7m%s\x1b[m\n", title);     /* 反転表示 */
}
