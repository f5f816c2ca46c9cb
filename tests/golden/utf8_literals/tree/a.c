/* UTF-8 text: each literal ends in a byte of the lead range. */
char *utf8_string = "ã‚";
int after_utf8_string;
int utf8_char = 'ãƒˆ';
int after_utf8_char;
#define UTF8_LABEL ãƒˆ
int after_utf8_define;
/* Shift-JIS text: 0x95 0x5C ends in the code of a backslash. */
char *sjis_string = "•\";
int after_sjis_string;
int sjis_char = '•\';
int after_sjis_char;
#define SJIS_LABEL •\
int after_sjis_define;
