#pragma once

#include "app/all_forms.h"
#include "library/controls/desktop_operator.h"
#include "panels/missing_price.h"
#include "platform/context.h"

#include <functional>

namespace telvoran {

class Application;

/// All that a running program of ours owns. It is connected for as long as it lives.
class Program {
public:
    /// Reads the settings of the working folder, and connects to the ODBC data source of that name.
    Program(Application& application, const QString& dataSourceName);
    ~Program();

    Context& context() { return m_context; }
    DesktopOperator& desktop() { return m_operator; }

private:
    Application& m_application;
    Settings m_settings = Settings::load();
    SystemClock m_clock;
    SystemHost m_host;
    DesktopOperator m_operator;
    Database m_db;
    FormRegistry m_forms = allForms();
    MissingPriceWindow m_missingPrice;
    Context m_context{m_db, m_clock, m_operator, m_host, m_settings};
};

/// The whole of a program's `main`: sets it up, runs `work`, and gives the exit code. From its first
/// step on, a crash leaves no core file, which would hold the private key and passwords.
int runProgram(int argc, char** argv, const QString& dataSourceName, const std::function<int(Program&)>& work);

} // namespace telvoran
