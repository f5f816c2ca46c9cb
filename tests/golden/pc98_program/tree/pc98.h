/*
 *  pc98.h  PC-9801 ハードウェア定義
 *  テキストＶＲＡＭ・ＧＤＣ・割り込み機能
 */
#ifndef PC98_H
#define PC98_H

#define FAR     far
#define NEAR    near
#define MK_FP(seg, ofs) \
        ((void FAR *)(((unsigned long)(seg) << 16) | \
        (unsigned)(ofs)))
#define TVRAM_SEG   0xA000      // テキストＶＲＡＭ
#define ATTR_SEG    0xA200      // アトリビュート表
#define GDC_STATUS  0x60
#define KEY_ESC     0x00        // ＥＳＣキー機能
#define KEY_RET     0x1C

typedef unsigned char   BYTE;
typedef unsigned int    WORD;
typedef unsigned long   DWORD;

typedef struct {
    WORD    ax, bx, cx, dx;
    WORD    si, di, cflag;
} WORDREGS;

typedef union {
    WORDREGS    x;
    struct {
        BYTE    al, ah, bl, bh;
    } h;
} REGS98;

struct textcell {
    BYTE    code;       /* 文字コード */
    BYTE    attr;       /* 属性 */
};

extern WORD far *tvram;
extern int  int86_98();

#endif
int junk_after_eof;
