/************************************************
 *  main.c   ＰＣ－９８０１ テキスト画面デモ
 *  Copyright (C) 1991  山田太郎
 ************************************************/
#include <stdio.h>
#include <dos.h>
#include "pc98.h"
#include "lib\kanji.h"
#include "gdc/gdc.h"

#define VERSION     "1.02"
#define TITLE_MSG   "テキスト表示能力"   // タイトル表
#define MAX_LINE    25

WORD far *tvram = (WORD far *)MK_FP(TVRAM_SEG, 0);
int  cur_x, cur_y;          // カーソル位置の表
int  page_no;       /* ページ表*/
int  page_max;      /* 最大ページ数 */
int  page_top;
char *menu_msg[] = { "表示", "機能", "ソート" };

/* 画面を消去する */
void cls(void)
{
    int i;

    for (i = 0; i < 80 * MAX_LINE; i++)
        tvram[i] = ' ';
}

/* 文字列を表示する（漢字は２バイト） */
void put_str(int x, int y, char *s)
{
    WORD far *p = tvram + y * 80 + x;

    while (*s) {
        if (IS_KANJI1(*s)) {
            *p++ = kanji_code(s);   /* 「表」「能」「ソ」も正しく */
            s += 2;
        } else {
            *p++ = *s++;
        }
    }
}

int main(int argc, char *argv[])
{
    int key;

    cls();
    put_str(0, 0, TITLE_MSG);
    put_str(0, 1, "ＥＳＣで終了、リターンで次の表");
retry:
    key = getch();
    if (key == '\x1b')
        goto quit;
    if (key != '\r') {
        putch('\a');
        goto retry;
    }
    put_str(0, 2, "}{ ソ");
quit:
    return 0;
}

int
beep(count)
int count;
{
    while (count--)
        outp(0x37, 6);
    return count;
}

int last_global;
