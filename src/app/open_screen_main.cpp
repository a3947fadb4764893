#include "app/all_forms.h"
#include "app/open_screen.h"
#include "app/program.h"

#include <iostream>

// open-screen NAME [ARGUMENT…] opens one screen or panel, and prints its arguments as they come back.
// With no name it lists them, which takes neither a desktop nor a database.
int main(int argc, char** argv)
{
    using namespace telvoran;
    constexpr int badUsage = 2;

    QStringList words;
    for (const char* word : std::span(argv, static_cast<std::size_t>(argc)).subspan(1))
        words << QString::fromLocal8Bit(word);
    if (words.isEmpty()) {
        std::cout << listForms(allForms()).toStdString();
        return EXIT_SUCCESS;
    }

    FormCall call;
    try {
        call = readFormCall(allForms(), words);
    } catch (const std::invalid_argument& error) {
        std::cerr << error.what() << '\n';
        return badUsage;
    }
    return runProgram(argc, argv, TELVORAN_DATA_SOURCE, [&](Program& program) {
        std::cout << openAlone(program.context(), call).toStdString();
        return EXIT_SUCCESS;
    });
}
