/* Keeps one int at file scope, where C guarantees an initial zero. */
int fb;
