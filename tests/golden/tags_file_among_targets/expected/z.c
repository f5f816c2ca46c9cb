a.c(1):a
a.c(2):b
