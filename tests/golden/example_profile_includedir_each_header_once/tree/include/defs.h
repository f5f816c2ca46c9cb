/* Supplies a macro and an integer type; C11 accepts both again if the header is read twice. */
#define DEFS 1
typedef int count_t;
