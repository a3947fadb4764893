#pragma once

#include <QString>

namespace telvoran {

/// What the band at the top of a form says of who is working.
enum class IdentityBand {
    None,
    /// The company's title.
    Short,
    /// Also the user, the workstation, the branch and the date.
    Full,
};

/// What a form says of itself, whichever engine runs it.
struct FormHeading {
    QString caption;
    /// The screen id, which F2 shows.
    QString programName;
    int helpTopic = 0;
    IdentityBand band = IdentityBand::Short;
    /// F2 also shows and hides the codes of the user and of the branch in a full band.
    bool screenIdShowsBandCodes = false;
    /// The date of a full band tells what it is when pointed at.
    bool bandDateHasTip = true;
};

/// The pictures of buttons and menu entries. Definitions name them; the widgets draw them.
enum class Icon {
    None,
    Confirm,
    Exit,
    Refresh,
    Help,
    Add,
    Delete,
    Select,
    First,
    Previous,
    Next,
    Last,
    Copy,
    List,
    Print,
    /// The next page of a tab control.
    NextPage,
    /// Back to the first page.
    FirstPage,
    Supplier,
    /// A weight copied to other products.
    ReplicateWeight,
    /// Models and factory codes.
    Models,
    /// A product chosen among those of its master.
    ChooseFromMaster,
    Barcode,
};

} // namespace telvoran
