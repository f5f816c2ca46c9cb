/* dos.h  DOS 機能と画面表示 */
#ifndef DOS_H
#define DOS_H
typedef unsigned char BYTE;
#define VRAM_SEG 0xA000  /* 画面
                           表示 */
#define MSG "/* ok"
#define CH 'x' // don't
// A far pointer carries a segment as well as an offset, so it can reach a handler outside the
// current code segment.
typedef void (interrupt far *isr_t)(void);
typedef struct {
    // Three bits let mode hold 0 to 7, and fast is a flag in the same unsigned.
    unsigned mode : 3, fast : 1;
    // Unnamed, so these four bits take up room but cannot be read or set by name.
    unsigned : 4;
    void (far *hook)(int);
} PORT;
#ifdef __cplusplus
extern "C" {
#endif
int dos_call(int);
BYTE dos_version;
#ifdef __cplusplus
}
#endif
#endif
