int low_value;
asm mov ax, 1
