#include "library/scrambler.h"
#include "platform/os/core_dumps.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <iostream>

// scramble-password reads a password on its standard input, and writes it as the ERP stores it in the
// database: the certificate's in `EMPRES.EmprCertPw`, the mailbox's in `USUARI.UsuaPwd`. It takes the
// scrambler's two settings from the "telvoran.ini" of the folder in which it runs, when there is one.
// The password is read, not given as an argument, so that it stays out of the list of processes.

namespace telvoran {
namespace {

/// A scrambled password too long for one of the columns. One that fits neither is of no use, and is not
/// printed.
struct Misfit {
    QString message;
    bool fitsNeither = false;
};

/// "USUARI.UsuaPwd (la del buzón, de 10)"
QString columnOf(const ColumnInfo& column, const char* whose)
{
    return QString("%1.%2 (la %3, de %4)").arg(column.tableName, column.name, whose).arg(column.width);
}

/// Nothing when it fits both.
std::optional<Misfit> misfitOf(const QString& scrambled)
{
    const QString length = QString("La contraseña tiene %1 caracteres").arg(scrambled.size());
    const QString mailbox = columnOf(USUARI::UsuaPwd, "del buzón");
    if (!EMPRES::EmprCertPw.fits(scrambled))
        return Misfit{length + ", y no cabe en " + columnOf(EMPRES::EmprCertPw, "del certificado") + " ni en " + mailbox
                          + ".",
                      true};
    if (!USUARI::UsuaPwd.fits(scrambled))
        return Misfit{length + ": sirve para el certificado, pero no cabe en " + mailbox + "."};
    return std::nullopt;
}

/// "U+00A0"
QString codeOf(QChar character)
{
    return QString("U+%1").arg(character.unicode(), 4, 16, QChar(u'0')).toUpper();
}

/// The password as the daemon reads it back from the database: the column drops the trailing blanks of
/// the scrambled text, the certificate's loader trims that text, and the mailbox's the clear one.
QStringList readBack(const Settings& settings, const QString& scrambled)
{
    const QString stored = trimRight(scrambled);
    return {xencripta(settings, trimBlanks(stored)), trimBlanks(xencripta(settings, stored))};
}

/// Why the stored password would not be the one typed, which would make it one that nobody can type.
/// Empty when it would.
QString whyNotAsTyped(const Settings& settings, const QString& password)
{
    for (qsizetype at = 0; at < password.size(); ++at) {
        const QString character = password.mid(at, password[at].isHighSurrogate() ? 2 : 1);
        if (xencripta(settings, xencripta(settings, character)) != character)
            return "el carácter «" + character
                   + "» no vuelve a ser el mismo al descifrarla. Elija una contraseña sin él.";
    }
    const QString scrambled = xencripta(settings, password);
    // The mail library and the key's loader end the password at a null; the database refuses one.
    for (qsizetype at = 0; at < password.size(); ++at) {
        if (password[at].isNull() || scrambled[at].isNull())
            return "el carácter " + codeOf(password[at])
                   + (password[at].isNull() ? " la corta" : " se guarda como un nulo")
                   + ", y se pierde lo que sigue. Elija una contraseña sin él.";
    }
    for (const QString& read : readBack(settings, scrambled)) {
        if (read == password)
            continue;
        const bool first = password.endsWith(read);
        return QString(first ? "su primer carácter, " : "su último carácter, ")
               + codeOf(first ? password.front() : password.back())
               + ", se pierde al leerla de la base de datos. Elija una contraseña que no empiece ni termine en "
                 "espacios.";
    }
    return {};
}

} // namespace
} // namespace telvoran

int main(int argc, char**)
{
    using namespace telvoran;
    // What it reads holds the password and the settings' secrets.
    forbidCoreDumps();
    if (argc != 1) {
        std::cerr << "Uso: scramble-password < ARCHIVO-CON-LA-CONTRASEÑA\n"
                     "Escribe la contraseña de la primera línea de su entrada como la guarda la base de datos.\n";
        return 2;
    }
    try {
        const Settings settings = QFile::exists(Settings::fileName) ? Settings::load() : Settings();
        QTextStream in(stdin);
        const QString password = in.readLine();
        if (password.isEmpty()) {
            std::cerr << "scramble-password: no hay contraseña en la primera línea de su entrada.\n";
            return EXIT_FAILURE;
        }
        if (const QString why = whyNotAsTyped(settings, password); !why.isEmpty()) {
            std::cerr << "scramble-password: la contraseña no puede guardarse: " << why.toStdString() << '\n';
            return EXIT_FAILURE;
        }
        const QString scrambled = xencripta(settings, password);
        const auto misfit = misfitOf(scrambled);
        if (misfit)
            std::cerr << "scramble-password: " << misfit->message.toStdString() << '\n';
        if (misfit && misfit->fitsNeither)
            return EXIT_FAILURE;
        std::cout << scrambled.toStdString() << '\n';
    } catch (const SettingError& error) {
        std::cerr << error.what() << '\n';
        return EXIT_FAILURE;
    }
    return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
}
