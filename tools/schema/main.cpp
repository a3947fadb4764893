#include "platform/os/core_dumps.h"
#include "schema/schema.h"

#include <cstdlib>
#include <iostream>

// Writes the statements that make the tables and indexes for an empty database of a trial.

int main(int argc, char** argv)
{
    using telvoran::Dialect;
    telvoran::forbidCoreDumps();
    const std::string dialect = argc == 2 ? argv[1] : "";
    if (dialect != "postgresql" && dialect != "sqlite") {
        std::cerr << "Usage: telvoran-schema postgresql|sqlite\n"
                     "Writes the statements that create every table and index that the programs use.\n";
        return 2;
    }
    const auto statements = telvoran::schemaStatements(dialect == "sqlite" ? Dialect::Sqlite : Dialect::PostgreSql);
    for (const QString& statement : statements)
        std::cout << statement.toStdString() << ";\n";
    return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
}
