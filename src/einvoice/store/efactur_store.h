#pragma once

#include "platform/os/files.h"

#include <optional>
#include <vector>

// The EFACTUR tree. Every message of the invoicing circuit is a file in it, and the folder in which
// a file lies is its state. The files are legal records: each is whole or absent, and none takes
// the place of another unless the caller says `replace`.

namespace telvoran {

struct Context;

/// One folder of the tree. Names are taken as given, so only `list` and `hasInAnyCase` ever list it.
class StoreFolder {
public:
    explicit StoreFolder(QString path) : m_path(std::move(path)) {}

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] QString pathOf(const QString& name) const { return m_path + u'/' + name; }
    [[nodiscard]] StoreFolder subFolder(const QString& name) const;

    [[nodiscard]] bool exists() const;
    /// True also when it is there already.
    [[nodiscard]] bool make() const;

    /// The files that match a mask in any case, under their real names, sorted as in lower case.
    [[nodiscard]] std::vector<FileEntry> list(const QString& mask) const;
    /// The same, or nothing when the folder cannot be read.
    [[nodiscard]] std::optional<std::vector<FileEntry>> tryList(const QString& mask) const;

    [[nodiscard]] bool has(const QString& name) const;
    /// For a name that may have been filed in other letters. A miss lists the folder.
    [[nodiscard]] bool hasInAnyCase(const QString& name) const;
    /// Whether the file of that name holds just these bytes.
    [[nodiscard]] bool holds(const QString& name, const QByteArray& bytes) const;
    /// Empty when the file is missing or cannot be read.
    [[nodiscard]] QByteArray read(const QString& name) const;

    /// Stores bytes and tells under which name. Where the name is taken by the same bytes, one file
    /// is kept; where by others, a counter goes before the extension. Empty bytes are refused.
    [[nodiscard]] std::optional<QString> add(const QString& name, const QByteArray& bytes) const;
    /// Stores bytes under exactly that name, in place of what is there. Empty bytes are refused.
    [[nodiscard]] bool replace(const QString& name, const QByteArray& bytes) const;

    /// Moves a file to another folder under its lower-case name, settling a taken name as `add` does.
    [[nodiscard]] bool fileInto(const StoreFolder& target, const QString& name) const;
    /// The same in place of what is there: daily reports are looked up by their exact names.
    [[nodiscard]] bool fileIntoReplacing(const StoreFolder& target, const QString& name) const;

    bool remove(const QString& name) const;

private:
    QString m_path;
};

/// The folders of one EFACTUR tree.
struct EfacturStore {
    /// `root` is the EFACTUR folder as configured.
    explicit EfacturStore(const QString& root);

    StoreFolder waiting;  ///< EFACTUR itself: what is yet to be sent or mailed
    StoreFolder accepted; ///< ACEPTADS: our accepted reports, and the envelopes that we accepted
    StoreFolder rejected; ///< RECHAZDS: what the authority rejected, and what we did
    StoreFolder mailed;   ///< ENVIADS: what went to customers and suppliers
    StoreFolder received; ///< RECIBIDS: the attachments of the company's mailbox

    /// The folder, inside ACEPTADS, of our envelopes that the authority accepted in that day's month.
    [[nodiscard]] StoreFolder acceptedIn(Date day) const;

    /// Makes those of the four sub-folders that are missing. Gives the path of the first that could
    /// not be made, or nothing when all are there.
    [[nodiscard]] std::optional<QString> makeSubFolders() const;

    /// Clears away the half-written files that a sudden stop has left. Of the archive's months, only that
    /// day's and the one before are listed.
    void removeUnfinished(Date today) const;
};

/// This workstation's tree. Whether it exists is not tested: ask `waiting.exists()`.
EfacturStore efacturStore(Context& ctx);
/// Its EFACTUR folder alone, for a caller that needs none of the sub-folders, which are then not looked for.
StoreFolder efacturFolder(Context& ctx);

} // namespace telvoran
