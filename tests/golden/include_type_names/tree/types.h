/*
 * Makes NOTHROW vanish in preprocessing, while CALLBACK stays in the text as a type name for int.
 */
#define NOTHROW
typedef int CALLBACK;
int inheader;
