/* gdc.h  グラフィック表示コントローラ（ＧＤＣ） */
#ifndef GDC_H
#define GDC_H

#include "gdcreg.h"

/* Expands to a call of outp, so a source using it needs outp declared. */
#define GDC_CMD(c)  outp(GDC_COMMAND, (c))   /* コマンド出力機能 */

/* BYTE and WORD are not defined in this header, so pc98.h has to be included before it, as gdc.c
   does. */
typedef struct gdc_state {
    BYTE    mode;
    WORD    start_addr;
    /* Both members share storage, so a write to word also changes byte; on x86 byte[0] is the low
       half. */
    union {
        WORD    word;
        BYTE    byte[2];
    } pitch;
} GDCSTATE;

extern GDCSTATE gdc_master, gdc_slave;
extern void gdc_init(void);
#endif
