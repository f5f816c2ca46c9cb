/* gdc.c  ＧＤＣ制御ルーチン */
#include <pc98.h>
#include "gdc.h"

/* Static storage starts both states with every field zero. */
GDCSTATE gdc_master, gdc_slave;

/* ＧＤＣを初期化し表示を開始する */
void gdc_init(void)
{
    /* Only the master's mode is assigned; the slave and the remaining fields keep the values they
       had. */
    gdc_master.mode = 0;
    GDC_CMD(0x0C);      /* 表示開始 */
}

/* ＧＤＣが空くまで待つ（ソフトウェアループ） */
void gdc_wait(void)
{
wait_loop:
    /* There is no timeout: the loop ends only when bit 2 of the status port, masked by 0x04, reads
       zero. */
    if (inp(GDC_STATUS) & 0x04)
        goto wait_loop;
}
