#include "app/main_window.h"
#include "app/program.h"

// The two builds of the program differ in the name of their data source alone.
int main(int argc, char** argv)
{
    using namespace telvoran;
    return runProgram(argc, argv, TELVORAN_DATA_SOURCE, [](Program& program) { return Telvoran(program).run(); });
}
