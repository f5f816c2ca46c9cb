/* outer /* inner */ int still_comment; */
int a; // int b;
int c;
