#include "tables/catalogue.h"

#include "tables/folders.h"
#include "tables/installation.h"

namespace telvoran {

std::vector<Table> allTables()
{
    return {
        AUDITO::table, EMPRES::table, FOLDER::table, LOGIN::table,
        OPCION::table, RIGHTS::table, SUCU::table,   USUARI::table,
    };
}

std::vector<Columns> allIndexes()
{
    return {};
}

} // namespace telvoran
