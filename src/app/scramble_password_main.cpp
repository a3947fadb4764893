#include "library/scrambler.h"

#include <QFile>
#include <QTextStream>

#include <cstdlib>
#include <iostream>

// scramble-password reads a password on its standard input, and writes it as the ERP stores it in the
// database: the certificate's in `EMPRES.EmprCertPw`, the mailbox's in `USUARI.UsuaPwd`. It takes the
// scrambler's two settings from the "telvoran.ini" of the folder in which it runs, when there is one.
// The password is read, not given as an argument, so that it stays out of the list of processes.
int main(int argc, char**)
{
    using namespace telvoran;
    if (argc != 1) {
        std::cerr << "Usage: scramble-password < FILE-WITH-THE-PASSWORD\n"
                     "Writes the password of the first line of its input as it is stored in the database.\n";
        return 2;
    }
    try {
        const Settings settings = QFile::exists(Settings::fileName) ? Settings::load() : Settings();
        QTextStream in(stdin);
        const QString password = in.readLine();
        if (password.isEmpty()) {
            std::cerr << "scramble-password: no password on the first line of its input.\n";
            return EXIT_FAILURE;
        }
        std::cout << xencripta(settings, password).toStdString() << '\n';
    } catch (const SettingError& error) {
        std::cerr << error.what() << '\n';
        return EXIT_FAILURE;
    }
    return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
}
