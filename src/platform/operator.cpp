/*
 * Asks yes/no questions through Operator; the cancel check takes one waiting key, and one other
 * than Esc is dropped.
 */
#include "platform/operator.h"

namespace telvoran {

bool confirms(Operator& op, const QString& question)
{
    return op.ask({.text = question}) == Answer::Yes;
}

bool cancelCheck(Operator& op)
{
    if (op.waitForKey({}) != escapeKey || !confirms(op, "¿Cancela el programa? (S/N)"))
        return false;
    op.status("Programa cancelado por el usuario");
    return true;
}

} // namespace telvoran
