/*
 *  memo.h  メモ帳プログラム 共通定義
 */
#define MAX_MEMO    100
#define MEMO_LEN    64          /* 全角で３２文字 */

typedef struct memo {
    int     no;
    char    text[MEMO_LEN];
} MEMO;

extern MEMO memo_tbl[];
extern int  memo_count;
