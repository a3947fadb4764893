#pragma once

#include "forms/form_heading.h"
#include "platform/context.h"

#include <QWidget>

namespace telvoran {

/// The coloured band at the top of a form: its caption, and as much of the workstation's identity
/// as the heading asks for.
QWidget* makeIdentityBanner(Context& ctx, const FormHeading& heading);

/// Keeps the date right in a window that stays open past midnight.
void showTodayInBanner(const QWidget& window, Date today);

/// Shows or hides the codes of the user and of the branch, which a full band keeps hidden.
void showCodesInBanner(const QWidget& window, bool shown);

} // namespace telvoran
