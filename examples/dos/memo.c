/*
 *  memo.c  ƒƒ‚’   (MS-DOS / PC-9801)
 */
#include <stdio.h>
#include <string.h>
#include "memo.h"

MEMO memo_tbl[MAX_MEMO];
int  memo_count = 0;

extern void show_title();

/* ƒƒ‚‚ğˆêŒ’Ç‰Á‚·‚éB–”t‚È‚ç -1 ‚ğ•Ô‚· */
int add_memo(char *text)
{
    MEMO *m;

    if (memo_count >= MAX_MEMO)
        return -1;
    m = &memo_tbl[memo_count++];
    strncpy(m->text, text, MEMO_LEN - 1);
    return m->no = memo_count;
}

void main(void)
{
    show_title("ƒƒ‚’  Ver.1.0");
    add_memo("Å‰‚Ìƒƒ‚");
}
