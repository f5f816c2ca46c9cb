/* Main.C: a DOS-style include */
int main_count;
#include "Inc\Defs.H"
int main(void)
{
    return 0;
}
