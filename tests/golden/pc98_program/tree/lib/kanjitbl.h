/* 全角記号の表 */
static char *kigou_tbl[] = { "一覧表", "機能", "\\" };
/* Being static, it is a private copy in each source that includes this header. */
static char sep_char = '\\';
/* A multi-byte character in single quotes has an implementation-defined int value. */
static int  so_code = 'ソ';
