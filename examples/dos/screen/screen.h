/* screen.h  テキスト画面の属性 */
#define ATTR_NORMAL     0xE1
#define ATTR_REVERSE    0xE5    /* 反転表示 */
