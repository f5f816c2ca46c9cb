/* Holds one program-wide int, zero until code changes it. */
int fa;
