/* ‚f‚c‚b ƒŒƒWƒXƒ^ */
#define GDC_COMMAND 0x62
#define GDC_PARAM   0x60
