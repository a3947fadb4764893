#include "app/program.h"
#include "products/new_product.h"

#include <QApplication>

#include <iostream>

// anewprodpr CODE gives a product whose subfamily sells its row in price list 1, and says what became
// of it, in its words and in its exit status.
int main(int argc, char** argv)
{
    using namespace telvoran;
    enum Status { Written = 0, BadUsage = 2, AlreadyThere = 3, NotSold = 4, NoProduct = 5, Failed = 6 };

    const std::optional<Decimal> typed = argc == 2 ? Decimal::parse(QString::fromLocal8Bit(argv[1])) : std::nullopt;
    if (!typed || *typed < 0 || *typed != typed->truncated()) {
        std::cerr << "Uso: anewprodpr CÓDIGO-DE-PRODUCTO\n";
        return BadUsage;
    }
    const qint64 product = typed->toInteger();

    return runProgram(argc, argv, TELVORAN_DATA_SOURCE, [product](Program& program) {
        QApplication::setApplicationDisplayName("Korvu2022");
        const auto say = [product](std::ostream& out, const char* text, Status status) {
            out << QString::fromUtf8(text).arg(product).toStdString() << '\n';
            return status;
        };
        switch (anewprodpr(program.context(), product)) {
        case ListOneRow::Written:
            return say(std::cout, "Se agregó el producto %1 a la lista de precios 1.", Written);
        case ListOneRow::AlreadyThere:
            return say(std::cout, "El producto %1 ya estaba en la lista de precios 1.", AlreadyThere);
        case ListOneRow::NotSold:
            return say(std::cerr, "El producto %1 no se vende: su subfamilia no es de ventas.", NotSold);
        case ListOneRow::NoProduct:
            return say(std::cerr, "No existe el producto %1.", NoProduct);
        case ListOneRow::Failed:
            break;
        }
        return say(std::cerr, "No se pudo agregar el producto %1 a la lista de precios 1.", Failed);
    });
}
