/* Puts an int on either side of a function written in inline assembly. */
int port;
void out(void)
{
    asm
    mov ax, 1
}
int never;
