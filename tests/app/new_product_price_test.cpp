/*
 * Starts the built program as a child process on a company in a temporary folder, then checks its
 * exit status, its words and the rows that it leaves in PRODPR. Each test has a company of its
 * own, so a product listed by one test is not yet listed in the next.
 */
#include "sandbox/company.h"
#include "sandbox/daemon_process.h"
#include "support/fixture.h"
#include "tables/prices.h"

#include <QProcess>

// `anewprodpr`, started as a program of its own on the sandbox company.

namespace telvoran::sandbox {
namespace {

/// A shirt of a subfamily that sells, in no price list yet.
constexpr qint64 unlistedShirt = 100'101'004'006;

class NewProductPriceProgram : public testing::Test {
protected:
    struct Run {
        int status = -1;
        QString said;
    };

    Run run(const QStringList& arguments)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The company's values go in after the system's, so they win where both set the same name.
        for (const auto& [name, value] : company.environment())
            environment.insert(name, value);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Standard error is part of the text that the tests compare to the letter, so Qt's own log
        // lines must stay out of it.
        environment.insert("QT_LOGGING_RULES", "qt.*=false");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        keepLeakCheckToOurCode(environment);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(company.folder().path());
        program.start(QString(TELVORAN_PROGRAMS) + "/anewprodpr", arguments);
        EXPECT_TRUE(program.waitForFinished(60'000));
        // Standard output comes first and standard error after it, whatever their order in time;
        // trimming takes off the last line break.
        return {program.exitCode(),
                QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError()).trimmed()};
    }

    int rowsInListOne(qint64 product)
    {
        return static_cast<int>(
            company.db().all("SELECT Cod_prod FROM PRODPR WHERE Cod_lista = 1 AND Cod_prod = ?", {product}).size());
    }

    // Declared before the company, which is built from its path and has to be destroyed before the
    // folder is removed.
    QTemporaryDir folder;
    QTemporaryDir runtime;
    Company company{folder.path()};
};

TEST_F(NewProductPriceProgram, WritesTheRowOnceAndSaysSo)
{
    const QString code = QString::number(unlistedShirt);
    const Run first = run({code});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.said, "Se agregó el producto " + code + " a la lista de precios 1.");

    const Run second = run({code});
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(second.said, "El producto " + code + " ya estaba en la lista de precios 1.");
    EXPECT_EQ(rowsInListOne(unlistedShirt), 1);
    const Row row = company.db().find({PRODPR::Cod_lista(1), PRODPR::Cod_prod(unlistedShirt)});
    EXPECT_EQ(row[PRODPR::Upre_venta], 1);
    EXPECT_EQ(row[PRODPR::Lista_impu], 4111.001_dec);
}

TEST_F(NewProductPriceProgram, RefusesAnUnknownProductAndAMalformedCode)
{
    const Run unknown = run({"999"});
    EXPECT_EQ(unknown.status, 5);
    EXPECT_EQ(unknown.said, "No existe el producto 999.");
    EXPECT_EQ(rowsInListOne(999), 0);

    // No argument, a fraction, a word and two arguments all end in status 2 and the usage; 999
    // above is well formed, so it gets as far as the lookup and ends in 5.
    for (const QStringList& arguments : {QStringList{}, {"12.5"}, {"camisa"}, {"1", "2"}}) {
        const Run wrong = run(arguments);
        EXPECT_EQ(wrong.status, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(wrong.said, "Uso: anewprodpr CÓDIGO-DE-PRODUCTO");
    }
}

} // namespace
} // namespace telvoran::sandbox
